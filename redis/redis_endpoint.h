#pragma once
// hubstore::redis::RedisEndpoint: where a Redis server is and how to log in,
// parsed from a URL:
//
//   redis://127.0.0.1:6379            a TCP server, database 0
//   redis://:secret@127.0.0.1:6379/2  AUTH secret, SELECT 2
//   redis://agent:secret@host:6379    AUTH agent secret (an ACL user)
//   unix:///run/redis.sock            a unix socket, database 0
//
// The port defaults to 6379. User and password may be percent-encoded
// ("%40" for '@'), so any password can be written.

#include <string>
#include <string_view>

namespace hubstore::redis {

struct RedisEndpoint {
  std::string host;        // empty for a unix socket
  int port = 6379;
  std::string socketPath;  // empty for TCP
  std::string user;        // empty: AUTH with the password alone
  std::string password;    // empty: no AUTH
  int database = 0;

  // Raises std::invalid_argument with a message that names what is wrong.
  static RedisEndpoint parse(std::string_view url);
  // "127.0.0.1:6379" or "unix:/run/redis.sock", with "/DB" for a database
  // other than 0; never the password.
  std::string describe() const;
};

}  // namespace hubstore::redis
