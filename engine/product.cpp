/*
 * Turns the build's TP_PRODUCT_NAME macro into a callable; compilation stops without it.
 */
#include "engine/product.h"

#ifndef TP_PRODUCT_NAME
#error "TP_PRODUCT_NAME: the app's build names the product (app/CMakeLists.txt)"
#endif

namespace Engine {

std::string_view ProductName() { return TP_PRODUCT_NAME; }

}  // namespace Engine
