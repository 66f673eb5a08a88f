/* Times programs the way the host runs them: the exchange file is put back
 * before every run (not timed), then the program is started and waited for.
 *
 *   timeit RUNS CASE [+ CASE]...
 *   CASE: INPUT EXCHANGE PROGRAM [ARGS...]
 *
 * INPUT is copied over EXCHANGE before each run ("-" copies nothing). Several
 * cases are run in turn, one run of each per round, the order reversed every
 * other round, so that a change in the load of a shared machine falls on all
 * of them alike. Prints a line per case: the median wall time in seconds, the
 * largest peak resident size of its runs in KiB and the median CPU time (user
 * and system) in seconds; fails when a run fails. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

typedef struct {
  const char* input;
  const char* exchange;
  char** argv; /* the program and its arguments, ended by a null pointer */
  double* wall;
  double* cpu;
  long peak;
} TCase;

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

static double Median(double* values, int count) {
  qsort(values, (size_t)count, sizeof *values, Compare);
  return count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}

static double Seconds(struct timeval t) { return (double)t.tv_sec + (double)t.tv_usec / 1e6; }

/* One run of a case, stored as its run r; 0 when it failed. */
static int RunOnce(TCase* c, int r) {
  if (strcmp(c->input, "-") != 0 && !Copy(c->input, c->exchange)) {
    fprintf(stderr, "cannot copy %s\n", c->input);
    return 0;
  }
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t child = fork();
  if (child == 0) {
    execv(c->argv[0], c->argv);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "%s failed\n", c->argv[0]);
    return 0;
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  c->wall[r] = (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
  c->cpu[r] = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  if (usage.ru_maxrss > c->peak) c->peak = usage.ru_maxrss;
  return 1;
}

/* Splits argv at the lone "+" arguments into cases; the count, or 0 when a
 * case lacks its program. */
static int ParseCases(int argc, char** argv, int runs, TCase* cases) {
  int count = 0;
  for (int i = 0; i < argc;) {
    int end = i;
    while (end < argc && strcmp(argv[end], "+") != 0) ++end;
    if (end - i < 3) return 0;
    argv[end] = NULL; /* the "+", or the terminator already */
    TCase* c = &cases[count++];
    c->input = argv[i];
    c->exchange = argv[i + 1];
    c->argv = argv + i + 2;
    c->wall = calloc((size_t)runs, sizeof *c->wall);
    c->cpu = calloc((size_t)runs, sizeof *c->cpu);
    c->peak = 0;
    i = end + 1;
  }
  return count;
}

int main(int argc, char** argv) {
  const int runs = argc > 1 ? atoi(argv[1]) : 0;
  TCase* cases = calloc((size_t)argc, sizeof *cases);
  const int count = runs > 0 ? ParseCases(argc - 2, argv + 2, runs, cases) : 0;
  if (count == 0) {
    fprintf(stderr, "usage: timeit RUNS INPUT EXCHANGE PROGRAM [ARGS...] [+ INPUT EXCHANGE PROGRAM [ARGS...]]...\n");
    return 2;
  }
  for (int r = 0; r < runs; ++r)
    for (int k = 0; k < count; ++k)
      if (!RunOnce(&cases[r % 2 ? count - 1 - k : k], r)) return 1;
  for (int k = 0; k < count; ++k)
    printf("%.6f %ld %.6f\n", Median(cases[k].wall, runs), cases[k].peak, Median(cases[k].cpu, runs));
  return 0;
}
