#include <hubstore/redis/redis_endpoint.h>

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace hubstore::redis {
namespace {

// What describe() says (never the password) holds the host, the port, the
// database, the socket or the sentinels and the master's name. Through
// sentinels, the credentials and the database are the master's.
TEST(RedisEndpointTest, ReadsEachFormOfStoreUrl) {
  // URL, then what describe() says, the user and the password.
  for (const auto& [url, describes, user, password] : std::vector<std::array<std::string, 4>>{
           {"redis://127.0.0.1:6390", "127.0.0.1:6390", "", ""},
           {"redis://agent:p%40ss:w@localhost:7000/3", "localhost:7000/3", "agent", "p@ss:w"},
           {"redis://:secret@127.0.0.1", "127.0.0.1:6379", "", "secret"},
           {"unix:///tmp/redis.sock", "unix:/tmp/redis.sock", "", ""},
           {"redis-sentinel://agent:p#ss%40@10.0.0.1:26380,10.0.0.2/2#main%23a",
            "master main#a via sentinels 10.0.0.1:26380,10.0.0.2:26379/2", "agent", "p#ss@"}}) {
    const RedisEndpoint read = RedisEndpoint::parse(url);
    EXPECT_EQ((std::array{read.describe(), read.user, read.password}), (std::array{describes, user, password})) << url;
  }
  RedisEndpoint master = RedisEndpoint::parse("redis-sentinel://10.0.0.1/2#main");
  EXPECT_TRUE(master.viaSentinels());
  master.host = "10.0.0.3";
  master.port = 6380;
  EXPECT_EQ(master.describe(), "master main at 10.0.0.3:6380/2");
  EXPECT_FALSE(RedisEndpoint::parse("redis://h:1").viaSentinels());
  EXPECT_EQ(RedisEndpoint::parse("unix:///tmp/redis.sock").socketPath, "/tmp/redis.sock");
}

// Each refused, some with the whole message.
TEST(RedisEndpointTest, RejectsWhatIsNotAStoreUrl) {
  for (const auto& [url, message] : std::vector<std::pair<std::string, std::string>>{
           {"redis-sentinel://h:26379", ""}, {"redis-sentinel://h:26379#", ""}, {"redis-sentinel://#main", ""},
           {"redis-sentinel://h:1,,h:2#main", ""}, {"redis-sentinel://h:x#main", ""}, {"redis-sentinel://h#%2", ""},
           {"sentinel://h:26379#main", ""}, {"http://127.0.0.1:6379", ""}, {"redis://", ""},
           {"redis://host:70000", ""}, {"redis://host:6379/x", ""}, {"redis://user@host:6379", ""},
           {"redis://u:@host", ""}, {"unix://relative", ""}, {"redis://:%4@host", ""},
           {"redis://host:port", "bad store URL 'redis://host:port': port 'port' is not a number from 0 to 65535"},
           {"redis-sentinel://h:26379/1", "bad store URL 'redis-sentinel://h:26379/1': no master name: "
                                          "redis-sentinel://host:port[,host:port...][/db]#master"}}) {
    try {
      RedisEndpoint::parse(url);
      ADD_FAILURE() << url << " was read";
    } catch (const std::invalid_argument& error) {
      EXPECT_TRUE(message.empty() || error.what() == message) << error.what();
    }
  }
}

}  // namespace
}  // namespace hubstore::redis
