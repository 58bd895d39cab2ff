// CAMEvent and CAMThread: the command/reply handshake a source stream's worker uses.
#include "thread.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "event.h"

namespace molvane::testing {
namespace {

constexpr DWORD kTestWaitMs = 5000;
constexpr DWORD kExit = 0, kEcho = 1, kPoll = 2, kEndWithoutReply = 3;

TEST(CAMEventTest, AutoResetWakesOneWaitManualResetStaysSet) {
  CAMEvent automatic;
  EXPECT_FALSE(automatic.Check());
  automatic.Set();
  EXPECT_TRUE(automatic.Check());
  EXPECT_FALSE(automatic.Check()) << "an auto-reset event is consumed by the wait";

  CAMEvent manual(TRUE);
  manual.Set();
  // Waiting does not consume a manual-reset event, so the Check after it still succeeds until
  // Reset.
  EXPECT_TRUE(manual.Wait(kTestWaitMs));
  EXPECT_TRUE(manual.Check());
  manual.Reset();
  EXPECT_FALSE(manual.Check());
}

// A worker that answers each command with a value derived from it.
class EchoThread : public CAMThread {
 public:
  // Manual reset, so a Set that comes before the test starts waiting is not lost.
  CAMEvent polling{TRUE};
  volatile LONG polls = 0;

 protected:
  DWORD ThreadProc() override {
    for (;;) {
      const DWORD command = GetRequest();
      switch (command) {
        case kExit:
          Reply(S_OK);
          return 0;
        case kEcho:
          // The parameter is the command value itself here: kEcho is 1, so the reply is 101.
          Reply(100 + GetRequestParam());
          break;
        case kPoll: {
          // Replying before the work starts releases the caller, which can then send the command
          // that ends the loop.
          Reply(S_OK);
          // Works until the next command arrives, like a buffer loop.
          DWORD next = 0;
          while (!CheckRequest(&next)) {
            InterlockedIncrement(&polls);
            polling.Set();
            Sleep(1);
          }
          // The interrupting command is only answered, not carried out: kEcho gets 201, and a
          // kExit arriving here would get 200 and leave the worker running.
          Reply(200 + next);
          break;
        }
        case kEndWithoutReply:
          return 1;
        default:
          Reply(static_cast<DWORD>(E_UNEXPECTED));
      }
    }
  }
};

TEST(CAMThreadTest, CallWorkerWaitsForTheReply) {
  EchoThread thread;
  EXPECT_FALSE(thread.ThreadExists());
  EXPECT_EQ(thread.CallWorker(kEcho), static_cast<DWORD>(E_FAIL)) << "no worker yet";
  ASSERT_TRUE(thread.Create());
  EXPECT_TRUE(thread.ThreadExists());
  EXPECT_FALSE(thread.Create()) << "one worker at a time";
  EXPECT_EQ(thread.CallWorker(kEcho), 101u);
  EXPECT_EQ(thread.CallWorker(99), static_cast<DWORD>(E_UNEXPECTED));
  // The worker must be told to leave before Close, which waits for the thread to end.
  EXPECT_EQ(thread.CallWorker(kExit), static_cast<DWORD>(S_OK));
  thread.Close();
  EXPECT_FALSE(thread.ThreadExists());
  // A closed thread can be started again.
  ASSERT_TRUE(thread.Create());
  EXPECT_EQ(thread.CallWorker(kEcho), 101u);
  EXPECT_EQ(thread.CallWorker(kExit), static_cast<DWORD>(S_OK));
  thread.Close();
}

TEST(CAMThreadTest, CheckRequestPicksUpACommandBetweenUnitsOfWork) {
  EchoThread thread;
  ASSERT_TRUE(thread.Create());
  EXPECT_EQ(thread.CallWorker(kPoll), static_cast<DWORD>(S_OK));
  // Waiting for the first pass makes sure polls is above 0 and that kEcho arrives inside the loop;
  // sent earlier, it could end the loop before any pass.
  ASSERT_TRUE(thread.polling.Wait(kTestWaitMs));
  EXPECT_EQ(thread.CallWorker(kEcho), 201u) << "answered from inside the polling loop";
  EXPECT_GT(thread.polls, 0);
  EXPECT_EQ(thread.CallWorker(kExit), static_cast<DWORD>(S_OK));
  thread.Close();
}

TEST(CAMThreadTest, AWorkerThatEndsWithoutReplyingFailsTheCall) {
  EchoThread thread;
  ASSERT_TRUE(thread.Create());
  // The call must notice that the thread has ended, or it would wait forever for a reply.
  EXPECT_EQ(thread.CallWorker(kEndWithoutReply), static_cast<DWORD>(E_FAIL));
  thread.Close();
  EXPECT_FALSE(thread.ThreadExists());
}

}  // namespace
}  // namespace molvane::testing
