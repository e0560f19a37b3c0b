#pragma once
/// \struct hubstore::redis::RedisEndpoint
/// Where a Redis server is and how to log in,
/// parsed from a URL:
///
///     redis://127.0.0.1:6379            a TCP server, database 0
///     redis://:secret@127.0.0.1:6379/2  AUTH secret, SELECT 2
///     redis://agent:secret@host:6379    AUTH agent secret (an ACL user)
///     unix:///run/redis.sock            a unix socket, database 0
///     redis-sentinel://:secret@10.0.0.1:26379,10.0.0.2:26379/2#main
///                                       the master the sentinels know as
///                                       "main": they are asked where it is,
///                                       and the credentials and database are
///                                       the master's
///
/// Ports default to 6379, a sentinel's to 26379. User and password may be
/// percent-encoded ("%40" for '@'), so any password can be written; so may
/// the master's name ("%23" for '#').

#include <string>
#include <string_view>
#include <vector>

namespace hubstore::redis {

struct RedisEndpoint {
  /// A TCP server's host and port (a sentinel's, in `sentinels`).
  struct Address {
    std::string host;  ///< a name or an IP address
    int port = 0;      ///< the TCP port
    /// "HOST:PORT".
    std::string describe() const { return host + ":" + std::to_string(port); }
    /// The same host and port.
    bool operator==(const Address&) const = default;
  };

  std::string host;        ///< empty for a unix socket, and for a master not found yet
  int port = 6379;         ///< the TCP port
  std::string socketPath;  ///< empty for TCP
  std::string user;        ///< empty: AUTH with the password alone
  std::string password;    ///< empty: no AUTH
  int database = 0;        ///< the database SELECTed after login
  /// A redis-sentinel:// endpoint: the sentinels to ask, in order, and the
  /// name they know the master by. host and port are where it was found.
  ///@{
  std::vector<Address> sentinels;
  std::string masterName;
  ///@}

  /// The endpoint a URL describes. Raises std::invalid_argument with a
  /// message that names what is wrong.
  static RedisEndpoint parse(std::string_view url);
  /// Whether the master is found through sentinels.
  bool viaSentinels() const { return !sentinels.empty(); }
  /// "127.0.0.1:6379" or "unix:/run/redis.sock", with "/DB" for a database
  /// other than 0; for a sentinel endpoint "master main at 10.0.0.3:6379", or
  /// "master main via sentinels 10.0.0.1:26379,10.0.0.2:26379" before it is
  /// found; never the password.
  std::string describe() const;
};

}  // namespace hubstore::redis
