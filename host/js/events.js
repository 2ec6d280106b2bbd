// The names of the events the host emits for windows: the one table of them.
// The ES module (index.js) re-exports it; the page globals get it when they are
// embedded (page_globals.cmake puts it in front of globals/core.js).

/** Names of the events the host emits for windows. */
export const HostEvent = Object.freeze({
  WINDOW_RESIZED: 'host://resize',
  WINDOW_MOVED: 'host://move',
  WINDOW_CLOSE_REQUESTED: 'host://close-requested',
  WINDOW_DESTROYED: 'host://destroyed',
  WINDOW_FOCUS: 'host://focus',
  WINDOW_BLUR: 'host://blur',
  WINDOW_SCALE_FACTOR_CHANGED: 'host://scale-change',
  WINDOW_CREATED: 'host://window-created',
  WEBVIEW_CREATED: 'host://created',
  WEBVIEW_ERROR: 'host://error',
});
