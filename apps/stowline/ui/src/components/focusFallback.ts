import { useLayoutEffect, useRef, type RefObject } from 'react';

/**
 * When the element in `ref` goes from the page while the keyboard focus is inside
 * it (a list made anew, a row folded away), the focus goes to what `fallback`
 * answers, once the commit that removed it is over, instead of being left to the page.
 */
export function useFocusFallback(ref: RefObject<HTMLElement | null>, fallback: () => HTMLElement | null): void {
  const fallbackRef = useRef(fallback);
  fallbackRef.current = fallback;
  useLayoutEffect(() => {
    const element = ref.current;
    // Runs before the element leaves the page, while it still holds the focus.
    return () => {
      if (!element?.contains(document.activeElement)) return;
      queueMicrotask(() => {
        const active = document.activeElement;
        if (active && active !== document.body) return;
        fallbackRef.current()?.focus({ preventScroll: true });
      });
    };
  }, [ref]);
}
