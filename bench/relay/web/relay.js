// Driven by bench_relay: counts service frames that arrive either as "progress"
// events relayed by stowline's event client, or over a WebSocket of the page's own.
// Each frame's processId is its sequence number. With `ack`, every arrival is reported
// at once, so that the benchmark times it on its own clock.
import { core, event } from '/host.js';

let run = null;  // { n, next, inOrder, ack }

function arrived(processId) {
  if (!run) return;
  const seq = Number(processId);
  if (run.ack) core.invoke('bench_ack', { seq });
  if (seq !== run.next) run.inOrder = false;
  run.next++;
  if (run.next === run.n) {
    const done = { ok: run.inOrder };
    run = null;
    core.invoke('bench_done', done);
  }
}

event.listen('progress', (e) => arrived(e.payload.process_id));

let socket = null;
// "bench-arm" {n, url, ack}: expects n frames; with a url, over a WebSocket of its own.
event.listen('bench-arm', (e) => {
  run = { n: e.payload.n, next: 0, inOrder: true, ack: e.payload.ack };
  if (!e.payload.url) {
    if (socket) socket.close();
    socket = null;
    core.invoke('bench_armed', {});
    return;
  }
  if (socket && socket.readyState === WebSocket.OPEN) {
    core.invoke('bench_armed', {});
    return;
  }
  socket = new WebSocket(e.payload.url);
  socket.onmessage = (m) => arrived(JSON.parse(m.data).processId);
  socket.onopen = () => core.invoke('bench_armed', {});
});
core.invoke('bench_ready', {});
