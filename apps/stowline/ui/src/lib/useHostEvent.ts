// A host event listened to for as long as the component is mounted. The
// subscription is made once; every event goes to the handler of the latest
// render, and a subscription that fails is logged, never rejected unhandled.
import { useEffect, useRef } from 'react';
import { listen, logFailedSubscription, type HostEventMessage } from './host';

export function useHostEvent<T>(name: string, handler: (e: HostEventMessage<T>) => void): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    const subscription = logFailedSubscription(
      listen<T>(name, (e) => latest.current(e)),
      `"${name}"`,
    );
    return () => void subscription.then((unlisten) => unlisten());
  }, [name]);
}
