"""The stream viewer's transform against n * numpy.fft.ifft (positive
exponent, no scaling) on random input, every power of two from 2 to 262144,
and its windows against the scipy windows they equal."""
import subprocess
import sys

import numpy as np
from scipy.signal import windows


def main(tool):
    rng = np.random.default_rng(59)
    sizes = [1 << e for e in range(1, 19)]
    inputs = [rng.standard_normal(n) + 1j * rng.standard_normal(n) for n in sizes]
    payload = b"".join(np.int64(n).tobytes() + np.ascontiguousarray(x).view(np.float64).tobytes()
                       for n, x in zip(sizes, inputs))
    out = subprocess.run([tool], input=payload, capture_output=True, check=True).stdout
    pos = 0
    failed = 0
    for n, x in zip(sizes, inputs):
        got = np.frombuffer(out[pos:pos + 16 * n], dtype=np.float64).view(np.complex128)
        pos += 16 * n
        want = n * np.fft.ifft(x)
        if not np.allclose(got, want, rtol=1e-10, atol=1e-10 * np.abs(want).max()):
            print(f"n={n}: largest difference {np.abs(got - want).max()}")
            failed += 1
    if pos != len(out):
        print("output length differs")
        failed += 1
    print(f"{len(sizes) - failed} of {len(sizes)} sizes match")
    return 1 if failed + check_windows(tool) else 0


def scipy_windows(n):
    return {
        "Box": windows.boxcar(n),
        "Hamming": windows.general_hamming(n, 0.53836),
        "Hanning": windows.hann(n),
        "Bartlett": windows.bartlett(n),
        "Bartlett-Hanning": windows.barthann(n),
        "Blackman": windows.blackman(n),
        "Blackman-Harris": windows.blackmanharris(n),
        "Blackman-Nuttall": windows.general_cosine(n, [0.3635819, 0.4891775, 0.1365995, 0.0106411]),
        "Nutall": windows.general_cosine(n, [0.355768, 0.487396, 0.144232, 0.012604]),
        "Flat Top": windows.general_cosine(n, [1, 1.93, 1.29, 0.388, 0.032]),
        "Gauss": windows.gaussian(n, std=0.4 * (n - 1) / 2),
    }


def check_windows(tool):
    failed = 0
    for n in (8, 9, 1024, 16385):
        expected = scipy_windows(n)
        payload = b"".join(np.int64(-n).tobytes() + np.int64(len(name)).tobytes() + name.encode()
                           for name in expected)
        out = subprocess.run([tool], input=payload, capture_output=True, check=True).stdout
        got = np.frombuffer(out, dtype=np.float64).reshape(len(expected), n)
        for row, (name, want) in zip(got, expected.items()):
            if not np.allclose(row, want, rtol=1e-14, atol=1e-14):
                print(f"{name} of {n}: largest difference {np.abs(row - want).max()}")
                failed += 1
    print(f"windows: {failed} differ")
    return failed


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
