import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';

/**
 * A box that scrolls its content when the room it has is too short for it.
 * While it does (and while it has the focus) it is a Tab stop, so the arrow
 * and page keys scroll it as the pointer's wheel does; content with no control
 * of its own (a key card's text) is reachable from the keyboard too.
 */
export function ScrollBox({ label, children }: { label: string; children: ReactNode }) {
  const box = useRef<HTMLDivElement>(null);
  const [overflows, setOverflows] = useState(false);
  const [focused, setFocused] = useState(false);

  useLayoutEffect(() => {
    const el = box.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const measure = () => setOverflows(el.scrollHeight > el.clientHeight);
    // The box resizes with the window; its content with what it shows.
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    for (const child of el.children) observer.observe(child);
    return () => observer.disconnect();
  }, []);

  return (
    <div
      ref={box}
      role="region"
      aria-label={label}
      tabIndex={overflows || focused ? 0 : undefined}
      onFocus={(e) => setFocused(e.target === e.currentTarget)}
      onBlur={() => setFocused(false)}
      className="focus-ring-inset min-h-0 overflow-y-auto"
    >
      {children}
    </div>
  );
}
