// Opener extension: URLs and paths opened with the system's default handler,
// and an item revealed in its folder.
if (window.__HOST__) {
  var __HOST_OPENER__ = (function (api) {
    'use strict';
    const call = (command, args) => api.core.invoke('plugin:opener|' + command, args);
    return Object.freeze({
      openUrl: (url, openWith) => call('open_url', { url: String(url), with: openWith }),
      openPath: (path, openWith) => call('open_path', { path: String(path), with: openWith }),
      revealItemInDir: (path) => call('reveal_item_in_dir', { paths: [].concat(path).map(String) }),
    });
  })(window.__HOST__);
  Object.defineProperty(window.__HOST__, 'opener', { value: __HOST_OPENER__ });
}
