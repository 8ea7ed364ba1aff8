#pragma once

// Switches that only test builds compile into the helpers (TINTWELL_TEST_SWITCHES):
//   --test-unsandboxed           skip the sandbox (to show that the escapes below can succeed)
//   --test-escape FILE NEW PORT  after sandboxing, try to read FILE, create NEW, connect to PORT
//                                on 127.0.0.1, signal and ptrace the parent, write to a
//                                descriptor of its own and run /bin/sh; one line per attempt
//                                ("<name>: refused (<reason>)" or "<name>: succeeded") on
//                                standard output, instead of a reply
//   --test-crash                 crash (SIGSEGV) after sandboxing, instead of decoding
//   --test-linger                after the reply, sleep instead of ending

namespace tintwell::helper {

struct TestSwitches {
  bool unsandboxed = false;
  bool crash = false;
  bool linger = false;
  const char *escapeFile = nullptr, *escapeNew = nullptr, *escapePort = nullptr;
  int ownDescriptor = -1; // opened before the sandbox, for the write attempt
};

// Reads the switches from argv[first..]; false on anything it does not know.
bool parseTestSwitches(int argc, char **argv, int first, TestSwitches &out);

// What must happen before the sandbox: opening the descriptor of its own; for --test-linger, the
// sleep that follows the reply.
void prepareTestSwitches(TestSwitches &switches);

// Carries out --test-escape and --test-crash; returns the exit status, or -1 to go on decoding.
int runTestSwitches(const TestSwitches &switches);

} // namespace tintwell::helper
