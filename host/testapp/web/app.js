// The test page: exposes the host module to the tests and logs what arrives.
import * as host from '/host.js';

window.hostApi = host;
window.received = {};
const log = document.getElementById('log');

function note(text) {
  const li = document.createElement('li');
  li.textContent = text;
  log.appendChild(li);
}

// Starts collecting the payloads of `name` on this window; resolves when listening.
window.collect = (name, options) => {
  window.received[name] = [];
  return host.event.listen(name, (e) => window.received[name].push(e.payload), options);
};

document.getElementById('label').textContent = `window: ${host.window.getCurrentWindow().label}`;
host.event.listen('second-instance', (e) => note(`second launch: ${JSON.stringify(e.payload)}`));
note('page ready');
window.pageReady = true;
