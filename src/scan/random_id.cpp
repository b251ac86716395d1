// Version-4 UUIDs from a strong generator, one per thread.

#include "scan/random_id.hpp"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

namespace glimmerdeck {

std::string random_id() {
    thread_local boost::uuids::random_generator generate;
    return boost::uuids::to_string(generate());
}

}  // namespace glimmerdeck
