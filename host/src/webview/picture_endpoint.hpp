#pragma once

#include "pictures/pool.hpp"

#include <webkit2/webkit2.h>

#include <string_view>

namespace quorin::webview {

// terminal://localhost/picture with the header "X-Picture-Query: id=&url=&width=&height=" answers with the
// image server's picture at the asked cell size (see pictures::answerPicture), its natural size in
// X-Natural-Width and X-Natural-Height when the host decoded it; terminal://localhost/picture/cancel
// with "X-Picture-Query: id=" calls one off. The fields travel in a header so that the page asks for
// the same two URLs all day: WebKit keeps a few hundred bytes of the web process for every distinct URL
// a page has loaded, for as long as the page stands.
class PictureEndpoint {
public:
    PictureEndpoint();

    // Whether `path` is the endpoint's; then `request` is answered now or once its picture is done.
    bool handle(WebKitURISchemeRequest* request, std::string_view path);

private:
    pictures::PicturePool pool_;
};

}  // namespace quorin::webview
