// Dialog extension: native open and save dialogs, message, ask and confirm boxes.
if (window.__HOST__) {
  var __HOST_DIALOG__ = (function (api) {
    'use strict';
    const call = (command, args) => api.core.invoke('plugin:dialog|' + command, args);
    const box = (buttons) => (message, options = {}) => {
      const o = typeof options === 'string' ? { title: options } : options;
      return call('message', {
        message: String(message),
        title: o.title,
        kind: o.kind,
        okLabel: o.okLabel,
        cancelLabel: o.cancelLabel,
        buttons,
      });
    };
    return Object.freeze({
      open: (options = {}) => call('open', { options }),
      save: (options = {}) => call('save', { options }),
      message: box('Ok'),
      ask: box('YesNo'),
      confirm: box('OkCancel'),
    });
  })(window.__HOST__);
  Object.defineProperty(window.__HOST__, 'dialog', { value: __HOST_DIALOG__ });
}
