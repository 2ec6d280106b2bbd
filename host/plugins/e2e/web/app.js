import * as plugins from '/plugins.js';

window.plugins = plugins;
window.call = (cmd, args) => window.__HOST__.invoke(cmd, args);
document.getElementById('label').textContent = window.__HOST__.label;
window.pageReady = true;
