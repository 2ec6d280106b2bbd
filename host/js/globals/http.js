// HTTP extension: a fetch whose requests the host performs, the body streamed
// back to the page chunk by chunk.
if (window.__HOST__) {
  var __HOST_HTTP__ = (function (api) {
    'use strict';
    const call = (command, args) => api.core.invoke('plugin:http|' + command, args);
    const aborted = () => new DOMException('The request was aborted', 'AbortError');

    async function fetch(input, init = {}) {
      const request = new Request(input, init);
      const signal = init.signal || request.signal;
      if (signal && signal.aborted) throw aborted();
      const body = request.body ? Array.from(new Uint8Array(await request.arrayBuffer())) : null;
      const rid = await call('fetch', {
        clientConfig: {
          method: request.method,
          url: request.url,
          headers: Array.from(request.headers.entries()),
          data: body,
          connectTimeout: init.connectTimeout,
          maxRedirections: init.maxRedirections,
        },
      });
      const cancel = () => call('fetch_cancel', { rid });
      if (signal) signal.addEventListener('abort', cancel, { once: true });
      const head = await call('fetch_send', { rid });
      const stream = new ReadableStream({
        pull(controller) {
          return call('fetch_read_body', { rid: head.rid }).then((chunk) => {
            if (!chunk || chunk.length === 0) controller.close();
            else controller.enqueue(new Uint8Array(chunk));
          });
        },
        cancel() {
          return call('fetch_cancel_body', { rid: head.rid });
        },
      });
      const nullBody = [101, 103, 204, 205, 304].includes(head.status);
      const response = new Response(nullBody ? null : stream, {
        status: head.status,
        statusText: head.statusText,
        headers: head.headers,
      });
      Object.defineProperty(response, 'url', { value: head.url });
      return response;
    }

    return Object.freeze({ fetch });
  })(window.__HOST__);
  Object.defineProperty(window.__HOST__, 'http', { value: __HOST_HTTP__ });
}
