#pragma once
// libjpeg's error manager turned into a jump back to the caller, noting a premature end of data.

#include <cstddef>
#include <cstdio>  // jpeglib.h wants size_t and FILE declared first

#include <jpeglib.h>

#include <csetjmp>

namespace glimmerdeck::pictures {

struct JpegErrorTrap {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
    bool truncated = false;

    // Fills the manager; the returned pointer goes into the codec's `err`. The trap must stay
    // where it is while the codec lives.
    jpeg_error_mgr* install();
};

}  // namespace glimmerdeck::pictures
