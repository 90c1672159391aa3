#pragma once
// What the tests hand a test command plug-in as its data pointer.
class Canvex;

struct TestCommandData {
  int steps = 1;  // Run returns 0 on the steps-th call
  int runs = 0;
  // Called from the first Run, for commands that start other commands.
  void (*on_run)(Canvex* canvex, void* ctx) = nullptr;
  void* ctx = nullptr;
};
