// Log extension: records sent to the host's logger, and the host's log
// events handed to a page function or the page console.
if (window.__HOST__) {
  var __HOST_LOG__ = (function (api) {
    'use strict';
    const LogLevel = Object.freeze({ Trace: 1, Debug: 2, Info: 3, Warn: 4, Error: 5 });
    function log(level, message, options = {}) {
      return api.core.invoke('plugin:log|log', {
        level,
        message: String(message),
        location: options.location,
        file: options.file,
        line: options.line,
        keyValues: options.keyValues,
      });
    }
    function attachLogger(fn) {
      return api.event.listen('log://log', (e) => fn(e.payload));
    }
    function attachConsole() {
      return attachLogger(({ level, message }) => {
        const method = { 1: 'log', 2: 'debug', 3: 'info', 4: 'warn', 5: 'error' }[level] || 'log';
        console[method](message);
      });
    }
    return Object.freeze({
      LogLevel,
      trace: (m, o) => log(LogLevel.Trace, m, o),
      debug: (m, o) => log(LogLevel.Debug, m, o),
      info: (m, o) => log(LogLevel.Info, m, o),
      warn: (m, o) => log(LogLevel.Warn, m, o),
      error: (m, o) => log(LogLevel.Error, m, o),
      attachLogger,
      attachConsole,
    });
  })(window.__HOST__);
  Object.defineProperty(window.__HOST__, 'log', { value: __HOST_LOG__ });
}
