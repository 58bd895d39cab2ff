/* A program without the tests' entry point whose worker thread crashes: under the
   build's Wine prefix it must end with the exception's code, never 0. */
#include <stdio.h>
#include <windows.h>

static DWORD WINAPI WriteThroughNull(LPVOID unused) {
  (void)unused;
  *(volatile int*)NULL = 1;
  return 0;
}

int main(void) {
  HANDLE worker = CreateThread(NULL, 0, WriteThroughNull, NULL, 0, NULL);
  WaitForSingleObject(worker, 60000);
  puts("the crash went unnoticed");
  return 0;
}
