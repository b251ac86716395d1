#pragma once
// A request body kept up to a limit, or only counted and dropped, never more memory than the limit.

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional/optional.hpp>

#include <cstdint>
#include <string>

namespace glimmerdeck::http {

struct LimitedBody {
    struct value_type {
        std::string data;
        std::uint64_t limit = 0;  // more bytes than this fail with body_limit
        bool keep = false;        // false: count the bytes and drop them
        std::uint64_t received = 0;
    };

    // Unlike the stock text body it never reserves what a client merely announces.
    class reader {
    public:
        template <bool isRequest, class Fields>
        reader(boost::beast::http::header<isRequest, Fields>&, value_type& body) : body_(body) {}

        void init(const boost::optional<std::uint64_t>& length, boost::system::error_code& error) {
            error = {};
            if (length && *length > room()) {
                error = boost::beast::http::error::body_limit;
                return;
            }
            if (length && body_.keep) body_.data.reserve(body_.data.size() + static_cast<std::size_t>(*length));
        }

        template <class ConstBufferSequence>
        std::size_t put(const ConstBufferSequence& buffers, boost::system::error_code& error) {
            const std::size_t size = boost::asio::buffer_size(buffers);
            if (size > room()) {
                error = boost::beast::http::error::body_limit;
                return 0;
            }
            error = {};
            body_.received += size;
            if (body_.keep) {
                for (auto it = boost::asio::buffer_sequence_begin(buffers); it != boost::asio::buffer_sequence_end(buffers);
                     ++it)
                    body_.data.append(static_cast<const char*>(it->data()), it->size());
            }
            return size;
        }

        void finish(boost::system::error_code& error) { error = {}; }

    private:
        std::uint64_t room() const { return body_.limit > body_.received ? body_.limit - body_.received : 0; }

        value_type& body_;
    };
};

}  // namespace glimmerdeck::http
