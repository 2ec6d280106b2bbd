import * as plugins from '/plugins.js';

window.plugins = plugins;
window.call = (cmd, args) => window.__HOST_INTERNALS__.invoke(cmd, args);
document.getElementById('label').textContent = window.__HOST_INTERNALS__.label;
window.pageReady = true;
