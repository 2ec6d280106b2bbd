// The asset scheme: the program's pages and files, decompressed on the runtime
// and answered on the UI thread with the content security policy.
#include "core.h"

#include <libsoup/soup.h>

#include "csp.h"
#include "host/callback_guard.h"

namespace host::detail {

namespace {

void finish_with_error(WebKitURISchemeRequest* request, const std::string& message) {
  GError* err = g_error_new_literal(g_quark_from_static_string("host-assets"), 404, message.c_str());
  webkit_uri_scheme_request_finish_error(request, err);
  g_error_free(err);
}

}  // namespace

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* core = static_cast<AppCore*>(data);
  std::string path = webkit_uri_scheme_request_get_path(request) ? webkit_uri_scheme_request_get_path(request) : "/";
  auto assets = core->ctx.assets;
  if (!assets) return finish_with_error(request, "no assets");
  g_object_ref(request);
  // Decompression runs on the runtime; the answer goes back on the UI thread.
  auto self = core->shared_from_this();
  boost::asio::post(core->runtime->executor(), [self, request, assets, path] {
    // An exception is reported on standard error, with the path asked for; the
    // request fails with the fixed text, which an error page may show.
    auto served = std::make_shared<korvo::Result<ServedAsset>>(korvo::error("unreadable asset"));
    catch_failure("the asset request for " + path, [&] { *served = serve_asset(*assets, path); });
    self->post_to_main([self, request, served] {
      if (!*served) {
        finish_with_error(request, served->error());
      } else {
        auto* body = new std::vector<std::uint8_t>(std::move((*served)->body));
        GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                                   [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); },
                                                   body);
        GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
        WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(g_bytes_get_size(bytes)));
        webkit_uri_scheme_response_set_content_type(response, (*served)->mime_type.c_str());
        webkit_uri_scheme_response_set_status(response, 200, "OK");
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(headers, "Content-Type", (*served)->mime_type.c_str());
        const auto& sec = self->ctx.security;
        if ((*served)->mime_type == "text/html" && sec.csp) {
          std::string policy = *sec.csp;
          if (sec.modify_csp) {
            std::vector<std::string> sources = self->ctx.assets->script_hashes;
            if (auto it = self->ctx.assets->page_hashes.find((*served)->key); it != self->ctx.assets->page_hashes.end())
              sources.insert(sources.end(), it->second.begin(), it->second.end());
            policy = add_script_sources(policy, sources);
          }
          soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
        }
        webkit_uri_scheme_response_set_http_headers(response, headers);
        webkit_uri_scheme_request_finish_with_response(request, response);
        g_object_unref(response);
        g_object_unref(stream);
        g_bytes_unref(bytes);
      }
      g_object_unref(request);
    });
  });
}

}  // namespace host::detail
