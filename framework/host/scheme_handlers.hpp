// Internal: the handlers of the schemes the web context serves (page, asset,
// ipc) and the one way they answer a request.
#pragma once

#include <webkit2/webkit2.h>

#include "protocol.hpp"

namespace fw {

// Answers a scheme request from memory: status, type, headers and body.
void finish_response(WebKitURISchemeRequest* req, const Response& r);

// Registered with the web context; `self` is the AppImpl.
void on_page_request(WebKitURISchemeRequest* req, gpointer self);
void on_asset_request(WebKitURISchemeRequest* req, gpointer self);
void on_ipc_request(WebKitURISchemeRequest* req, gpointer self);

}  // namespace fw
