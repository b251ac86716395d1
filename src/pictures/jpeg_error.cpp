// A libjpeg error manager that never prints and never exits.

#include "pictures/jpeg_error.hpp"

#include <jerror.h>

#include <cstddef>

namespace glimmerdeck::pictures {

namespace {

JpegErrorTrap& trap_of(j_common_ptr codec) {
    // `manager` is the first member, so the manager's address is the trap's.
    return *reinterpret_cast<JpegErrorTrap*>(codec->err);
}

[[noreturn]] void jump_back(j_common_ptr codec) { std::longjmp(trap_of(codec).jump, 1); }

void note_warning(j_common_ptr codec, int level) {
    if (level < 0 && codec->err->msg_code == JWRN_JPEG_EOF) trap_of(codec).truncated = true;
}

void stay_quiet(j_common_ptr) {}

}  // namespace

jpeg_error_mgr* JpegErrorTrap::install() {
    static_assert(offsetof(JpegErrorTrap, manager) == 0);
    jpeg_std_error(&manager);
    manager.error_exit = jump_back;
    manager.emit_message = note_warning;
    manager.output_message = stay_quiet;
    return &manager;
}

}  // namespace glimmerdeck::pictures
