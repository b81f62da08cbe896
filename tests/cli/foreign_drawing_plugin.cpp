// A drawing plugin as another build of zantrel-cli would have it: its stamp differs, and none
// of its entries may be called.
#include "drawing_plugin.hpp"

namespace {

const ZantrelDrawingPlugin Table{
    "0.0.0-another-build", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ZantrelDrawingPlugin*
zantrel_drawing_plugin() {
  return &Table;
}
