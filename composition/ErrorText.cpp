/*
 * Turns a caught exception into log text by rethrowing it and letting the catch clauses, ordered
 * from specific to general, choose the wording.
 */
#include "composition/ErrorText.h"

#include <typeinfo>

#include "platform/object.h"

namespace Template::Scripts {

std::string ErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Platform::MissingReferenceError& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("Exception (") + typeid(e).name() + "): " + e.what();
    } catch (...) {
        return "Unknown exception";
    }
}

}  // namespace Template::Scripts
