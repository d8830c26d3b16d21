#include "HashRequest.h"

namespace kelvane {

HashRequest::HashRequest(const HashRequest& other)
    : factory(other.factory ? other.factory->clone() : nullptr), kind(other.kind), text(other.text),
      includeSubdirectories(other.includeSubdirectories) {}

HashRequest& HashRequest::operator=(const HashRequest& other) {
    if (this != &other) {
        factory.reset(other.factory ? other.factory->clone() : nullptr);
        kind = other.kind;
        text = other.text;
        includeSubdirectories = other.includeSubdirectories;
    }
    return *this;
}

} // namespace kelvane
