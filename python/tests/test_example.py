"""The worked example of README.md and docs/python.md, run on a roll of the
model tests' frames: the two texts are one example, its PNG files are
huecast's with --balance=auto, and its contact sheet and histogram are made."""

import pathlib
import re
import runpy

import numpy as np
from PIL import Image

from conftest import model_frames, model_test, run_program

REPO = pathlib.Path(__file__).resolve().parents[2]


def example(path):
    return re.search(r"```python\n(.*?)```", (REPO / path).read_text(), re.S).group(1)


def test_readme_and_guide_show_one_example():
    assert example("README.md") == example("docs/python.md")


def test_example_runs(tmp_path, monkeypatch, capsys):
    frames = model_frames()
    roll = tmp_path / "ROLL1"
    roll.mkdir()
    names = {"FRAME01.IMG": model_test.wrap(frames["natural"], model_test.model.IMG),
             "FRAME02.NVR": model_test.wrap(frames["natural"], model_test.model.NVR, True),
             "FRAME03.IMG": model_test.wrap(frames["darkbright"], model_test.model.IMG),
             "FRAME04.img": model_test.wrap(frames["stripes"], model_test.model.IMG),
             "FRAME05.nvr": model_test.wrap(frames["random"], model_test.model.NVR)}
    for name, data in names.items():
        (roll / name).write_bytes(data)
    (roll / "notes.txt").write_text("roll 1, March\n")
    script = tmp_path / "example.py"
    script.write_text(example("docs/python.md"))
    monkeypatch.chdir(tmp_path)
    runpy.run_path(str(script), run_name="__main__")

    out = tmp_path / "converted"
    for name in names:
        stem = pathlib.Path(name).stem
        prefix = ["-m"] if name == "FRAME02.NVR" else []
        # The derived output name: a file of the module records no output name.
        run = run_program("huecast", ["--balance=auto", "--format=png"] + prefix + [name], roll)
        assert run.returncode == 0, run.stderr
        assert (out / (stem + ".png")).read_bytes() == (roll / (name[:-4] + ".PNG")).read_bytes()
    with Image.open(out / "contact-sheet.png") as sheet:
        assert sheet.size == (4 * 125, 2 * 90)
        assert np.asarray(sheet)[90:, 125:].min() == 255  # the empty places stay white
    lines = capsys.readouterr().out.splitlines()
    assert [line.split(":")[0] for line in lines] == ["FRAME01.IMG R", "FRAME01.IMG G",
                                                      "FRAME01.IMG B"]
    assert all(re.fullmatch(r".*: mean \d+\.\d, \d+ pixels at 255", line) for line in lines)
