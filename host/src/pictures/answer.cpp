/*
 * Turns one picture request into one answer by checking the URL, fetching and then decoding for
 * the requested box; each stage can end it early. Refusals carry a status and a short text, such
 * as 502 for a failed fetch. A cancelled request sets only its flag and leaves the other fields at
 * their defaults.
 */
#include "pictures/answer.hpp"

#include "pictures/source.hpp"

#include <string_view>

namespace quorin::pictures {

namespace {

PictureAnswer text(int status, std::string_view message) {
    PictureAnswer answer;
    answer.status = status;
    answer.body.assign(message.begin(), message.end());
    return answer;
}

PictureAnswer cancelled() {
    PictureAnswer answer;
    answer.cancelled = true;
    return answer;
}

}  // namespace

PictureAnswer answerPicture(const PictureRequest& request, const Fetch& fetch, GCancellable* cancel,
                            const Limits& limits) {
    // Comes before the fetch, so a refused URL never reaches `fetch`.
    if (!isImageServerUrl(request.url)) return text(400, "not a picture of the image server\n");
    if (g_cancellable_is_cancelled(cancel)) return cancelled();
    Fetched fetched = fetch(request.url, cancel, limits.maxBytes);
    switch (fetched.outcome) {
        case Fetched::Outcome::Cancelled: return cancelled();
        case Fetched::Outcome::Failed: return text(502, "picture not available\n");
        case Fetched::Outcome::TooLarge: return text(413, "picture too large\n");
        case Fetched::Outcome::Fetched: break;
    }
    // Cancelling can come after a fetch that succeeded; this second check spares the decoding.
    if (g_cancellable_is_cancelled(cancel)) return cancelled();
    DecodedPicture decoded = decodePicture(fetched.body, request.box, limits);
    PictureAnswer answer;
    switch (decoded.outcome) {
        case DecodedPicture::Outcome::TooLarge: return text(413, "picture too large\n");
        // Bytes that were not decoded still go out with 200, unchanged and under the fetched
        // content type; `natural` keeps its default.
        case DecodedPicture::Outcome::NotDecoded:
            answer.status = 200;
            answer.contentType = std::move(fetched.contentType);
            answer.body = std::move(fetched.body);
            return answer;
        case DecodedPicture::Outcome::Decoded: break;
    }
    answer.status = 200;
    answer.contentType = "image/bmp";
    answer.body = std::move(decoded.bmp);
    answer.natural = decoded.natural;
    return answer;
}

}  // namespace quorin::pictures
