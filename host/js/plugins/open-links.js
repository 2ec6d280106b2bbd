// Installed by the host's opener plug-in: a link the page leaves to the
// default action goes to the desktop's default handler when it is clicked with
// the primary button (no Meta or Alt key), opens a new window (target
// "_blank", or Ctrl or Shift held) and has the scheme http, https, mailto or
// tel. The opener command decides, by its grants and scope, whether it opens.
(function () {
  'use strict';
  const host = window.__HOST_INTERNALS__;
  if (!host) return;
  const SCHEMES = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', (e) => {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    const link = e.composedPath().find((el) => el instanceof HTMLAnchorElement && el.href);
    if (!link || !(link.target === '_blank' || e.ctrlKey || e.shiftKey)) return;
    let url;
    try {
      url = new URL(link.href);
    } catch (err) {
      return;
    }
    if (!SCHEMES.includes(url.protocol)) return;
    e.preventDefault();
    host.invoke('plugin:opener|open_url', { url: url.href }).catch((err) => console.error(err));
  });
})();
