"""hypervolume.read: the command line's reading rules and messages, and
files that cannot be opened as the OSError their errno names."""

import errno
import os
import warnings

import numpy
import pytest

import hypervolume

# content                                  the array read
CONTENTS = [
    ("1 2\n3 4\n",                           [[1, 2], [3, 4]]),
    ("1 2 9\r\n\n  \t\n3\t4",                [[1, 2], [3, 4]]),    # CRLF, blank lines, no final line feed
    ("0x10 1e3 5\n-inf 2,5 x\n",             [[16, 1000, 5], [-numpy.inf, 2, 0]]),
    ("",                                     numpy.empty((0, 0))),
]


@pytest.mark.parametrize("content, expected", CONTENTS)
def test_contents_read_as_the_command_line_reads_them(content, expected, tmp_path):
    path = tmp_path / "front.txt"
    path.write_text(content)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)  # "2,5" and "x": test_misread_tokens_warn_...
        front = hypervolume.read(path)
    expected = numpy.asarray(expected, dtype=numpy.float64)
    assert front.dtype == numpy.float64 and front.flags.c_contiguous and front.shape == expected.shape
    assert [v.hex() for v in front.ravel().tolist()] == [v.hex() for v in expected.ravel().tolist()]


@pytest.mark.parametrize(
    "content", ["1 2\n3\n4 5\n", "1 2\nnan 1\n", "1 nan\n3\n4 5\n"], ids=["short line", "NaN", "short line first"]
)
def test_refused_contents_with_the_command_line_message(content, tmp_path, command_line):
    path = tmp_path / "front.txt"
    path.write_text(content)
    with pytest.raises(ValueError) as refused:
        hypervolume.read(path)
    assert str(refused.value) == command_line(path).stderr.splitlines()[0]


# content                                          the arrays read as sets
SETS = [
    ("1 2\n2 1\n\n\n \t\n1 2 3\r\n\r\n",              [[[1, 2], [2, 1]], [[1, 2, 3]]]),
    ("\n\n7\n\n",                                     [[[7]]]),
    ("",                                              []),
    ("\n \n",                                         []),
]


@pytest.mark.parametrize("content, expected", SETS)
def test_sets_read_as_the_command_line_reads_them(content, expected, tmp_path, command_line):
    path = tmp_path / "fronts.txt"
    path.write_bytes(content.encode())
    fronts = hypervolume.read(path, sets=True)
    assert [front.tolist() for front in fronts] == expected
    assert all(front.dtype == numpy.float64 and front.flags.c_contiguous for front in fronts)
    # Each front's volume is the command line's, to the last bit.
    printed = [line.split(" = ")[1] for line in command_line(path, options=["-s", "-p"]).stdout.splitlines()[1:]]
    assert [hypervolume.volume(front).hex() for front in fronts] == [float(value).hex() for value in printed]


def test_sets_refused_with_the_command_line_message(tmp_path, command_line):
    path = tmp_path / "fronts.txt"
    path.write_text("1 2\n2 1\n\n1 2 3\n4\n5 6 7\n")
    with pytest.raises(ValueError) as refused:
        hypervolume.read(path, sets=True)
    assert str(refused.value) == command_line(path, options=["-s"]).stderr.splitlines()[0]
    with pytest.raises(TypeError):
        hypervolume.read(path, True)  # type: ignore[misc]


def test_path_forms(tmp_path):
    path = tmp_path / "front.txt"
    path.write_text("1 2\n")
    for given in (path, str(path), os.fsencode(path)):
        assert hypervolume.read(given).tolist() == [[1.0, 2.0]]


def test_files_that_cannot_be_opened(tmp_path):
    missing = tmp_path / "missing.txt"
    # given            error               errno          message
    cases = [
        (missing,        FileNotFoundError,  errno.ENOENT,  f"File {missing} could not be opened"),
        (tmp_path,       IsADirectoryError,  errno.EISDIR,  f"File {tmp_path} could not be opened"),
    ]
    for given, error, number, message in cases:
        with pytest.raises(error) as raised:
            hypervolume.read(given)
        assert (raised.value.errno, raised.value.strerror) == (number, message)


@pytest.mark.skipif(os.geteuid() == 0, reason="root opens any file")
def test_unreadable_file_is_a_permission_error(tmp_path):
    path = tmp_path / "front.txt"
    path.write_text("1 2\n")
    path.chmod(0)
    with pytest.raises(PermissionError, match=f"File {path} could not be opened"):
        hypervolume.read(path)


def test_failed_read_is_an_os_error():
    # /proc/self/mem opens, and reading at address 0 fails.
    with pytest.raises(OSError) as raised:
        hypervolume.read("/proc/self/mem")
    assert raised.value.errno == errno.EIO
    assert raised.value.strerror == "File /proc/self/mem could not be read: " + os.strerror(errno.EIO)


def test_embedded_null_byte():
    with pytest.raises(ValueError, match="embedded null byte"):
        hypervolume.read("front\0.txt")


# content                       the warning's text (None: no warning)
MISREAD = [
    ("1,2\n2,1\n",                '2 values were read from text that is not wholly a number (first: line 1, "1,2" read as 1)'),
    ("f1 f2\n1 2\n",              '2 values were read from text that is not wholly a number (first: line 1, "f1" read as 0)'),
    ("1 2\n3 4kg\n",              '1 value was read from text that is not wholly a number (first: line 2, "4kg" read as 4)'),
    ("x\ny\n",                    '2 values were read from text that is not wholly a number (first: line 1, "x" read as 0)'),
    ("1e3 0x10 inf\n",            None),
]


@pytest.mark.parametrize("content, text", MISREAD)
def test_misread_tokens_warn_as_the_command_line_does(content, text, tmp_path, command_line):
    path = tmp_path / "front.txt"
    path.write_text(content)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        front = hypervolume.read(path)
    warned = [str(w.message) for w in caught]
    assert warned == ([] if text is None else [text + "; see CAVEATS"])
    assert all(w.category is RuntimeWarning and w.filename == __file__ for w in caught)
    assert [f"Warning: {w}" for w in warned] == [
        line for line in command_line(path).stderr.splitlines() if "not wholly a number" in line
    ]
    if text is None:
        assert hypervolume.read(path, strict=True).tolist() == front.tolist()
        return
    with pytest.raises(ValueError) as refused:
        hypervolume.read(path, strict=True, sets=True)
    assert str(refused.value) == text + "; see CAVEATS"
    assert str(refused.value) == command_line(path, options=["--strict"]).stderr.splitlines()[0]
