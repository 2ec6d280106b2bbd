// What window "main" shows for its first second.
import { useEffect, useState } from 'react';
import TitleBar from './TitleBar';

const SPLASH_MS = 1000;

export default function SplashScreen() {
  return (
    <div className="App">
      <TitleBar title="Stowline" />
      <div className="app-loading-container">
        <div className="app-loading-spinner" />
        <div className="app-loading-text">Loading Stowline...</div>
      </div>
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
