#include "SumsAlgorithms.h"

#include "SumsFormat.h"

#include <algorithm>
#include <functional>
#include <string>

namespace kelvane::cli {

std::vector<std::vector<const Algorithm*>>
algorithmsInOrder(const std::vector<std::size_t>& hexDigits) {
    std::vector<const Algorithm*> order;
    for (const std::string& tag : rhashOrder())
        order.push_back(findTag(tag));
    // Every assignment of the digests to algorithms later in the order than
    // the one before; each digest keeps the union of its algorithms. Only
    // SHA-1 and RIPEMD-160 share a length, side by side in the order, so a
    // digest's choice never limits another's.
    std::vector<std::vector<const Algorithm*>> fitting(hexDigits.size());
    std::vector<const Algorithm*> path;
    const std::function<void(std::size_t)> assign = [&](std::size_t from) {
        const std::size_t digest = path.size();
        if (digest == hexDigits.size()) {
            for (std::size_t i = 0; i < path.size(); ++i) {
                if (std::find(fitting[i].begin(), fitting[i].end(), path[i]) == fitting[i].end())
                    fitting[i].push_back(path[i]);
            }
            return;
        }
        for (std::size_t k = from; k < order.size(); ++k) {
            if (static_cast<std::size_t>(order[k]->digestSize) * 2 != hexDigits[digest])
                continue;
            path.push_back(order[k]);
            assign(k + 1);
            path.pop_back();
        }
    };
    assign(0);
    if (hexDigits.empty() || fitting.front().empty())
        return {};
    return fitting;
}

} // namespace kelvane::cli
