// What window "main" shows below its title bar for its first second.
import { useEffect, useState } from 'react';

export const SPLASH_MS = 1000;

export default function SplashScreen() {
  return (
    <div className="app-loading-container">
      <div className="app-loading-spinner" />
      <div className="app-loading-text">Loading Stowline...</div>
    </div>
  );
}

/** True for the splash's time after the window's first render. */
export function useSplash(): boolean {
  const [showSplash, setShowSplash] = useState(true);
  useEffect(() => {
    const timer = setTimeout(() => setShowSplash(false), SPLASH_MS);
    return () => clearTimeout(timer);
  }, []);
  return showSplash;
}
