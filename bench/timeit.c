/* Times a program the way the host runs it: the exchange file is put back
 * before every run (not timed), then the program is started and waited for.
 *
 *   timeit RUNS INPUT EXCHANGE PROGRAM [ARGS...]
 *
 * INPUT is copied over EXCHANGE before each run ("-" copies nothing). Prints
 * the median wall time in seconds and the largest peak resident size of the
 * runs in KiB; fails when a run fails. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static int Copy(const char* from, const char* to) {
  int in = open(from, O_RDONLY), out = open(to, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  char buffer[1 << 16];
  ssize_t n = 0;
  int ok = in >= 0 && out >= 0;
  while (ok && (n = read(in, buffer, sizeof buffer)) > 0) ok = write(out, buffer, (size_t)n) == n;
  if (in >= 0) close(in);
  if (out >= 0) close(out);
  return ok && n == 0;
}

static int Compare(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return x < y ? -1 : x > y;
}

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: timeit RUNS INPUT EXCHANGE PROGRAM [ARGS...]\n");
    return 2;
  }
  const int runs = atoi(argv[1]);
  double* seconds = calloc((size_t)runs, sizeof *seconds);
  long peak = 0;
  for (int r = 0; r < runs; ++r) {
    if (strcmp(argv[2], "-") != 0 && !Copy(argv[2], argv[3])) {
      fprintf(stderr, "cannot copy %s\n", argv[2]);
      return 1;
    }
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t child = fork();
    if (child == 0) {
      execv(argv[4], argv + 4);
      _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      fprintf(stderr, "%s failed\n", argv[4]);
      return 1;
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    seconds[r] = (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
    if (usage.ru_maxrss > peak) peak = usage.ru_maxrss;
  }
  qsort(seconds, (size_t)runs, sizeof *seconds, Compare);
  const double median = runs % 2 ? seconds[runs / 2] : (seconds[runs / 2 - 1] + seconds[runs / 2]) / 2;
  printf("%.6f %ld\n", median, peak);
  return 0;
}
