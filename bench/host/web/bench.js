// Driven by bench_host: runs invoke loops and counts delivered events.
import { core, event } from '/host.js';

// "bench-invoke" {k}: k sequential round trips; reports the time they took.
event.listen('bench-invoke', async (e) => {
  const k = e.payload.k;
  const t0 = performance.now();
  for (let i = 0; i < k; i++) await core.invoke('bench_noop', { i });
  await core.invoke('bench_done', { ms: performance.now() - t0, ok: true });
});

// "bench-events" {n}: expects "tick" payloads 0..n-1 in order; reports when all arrived.
let expected = 0;
let target = 0;
let inOrder = true;
event.listen('bench-events', (e) => {
  expected = 0;
  target = e.payload.n;
  inOrder = true;
  core.invoke('bench_done', { ms: 0, ok: true });
});
event.listen('tick', (e) => {
  if (e.payload !== expected) inOrder = false;
  expected++;
  if (expected === target) core.invoke('bench_done', { ms: 0, ok: inOrder });
});
core.invoke('bench_ready', {});
