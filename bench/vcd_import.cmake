qvo_bench(bench_vcd_import vcd_import.cpp DEPS nelvo_backend)
