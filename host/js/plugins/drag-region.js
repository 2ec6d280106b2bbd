// Installed by the host in the top frame of every page of the program's own
// origin. An element carrying `data-host-drag-region` (any value but "false")
// is a drag region: a left-button press that lands on the element itself, not
// on one of its children, starts moving the window; the second press of a
// double press toggles maximize instead, once.
(function () {
  'use strict';
  const host = window.__HOST_INTERNALS__;
  if (!host || window.__HOST_DRAG_REGIONS__) return;
  Object.defineProperty(window, '__HOST_DRAG_REGIONS__', { value: true });
  const ATTRIBUTE = 'data-host-drag-region';

  function isRegion(el) {
    return el instanceof Element && el.hasAttribute(ATTRIBUTE) && el.getAttribute(ATTRIBUTE) !== 'false';
  }

  document.addEventListener(
    'mousedown',
    (e) => {
      if (e.button !== 0 || !isRegion(e.target)) return;
      e.preventDefault();
      const command = e.detail === 2 ? 'internal_toggle_maximize' : 'start_dragging';
      host.invoke('plugin:window|' + command, { label: host.label }).catch((err) => console.error(err));
    },
    true,
  );
})();
