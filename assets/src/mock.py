#!/usr/bin/env python3
"""Review mocks: the play field and the main menu composed as the game lays them out.
Usage: mock.py PNG_DIR OUT_DIR"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import art  # noqa: E402


def size(p):
    out = subprocess.run(["identify", "-format", "%w %h", p], capture_output=True, text=True,
                         check=True).stdout.split()
    return int(out[0]), int(out[1])


def compose(src, items, dest, boxes=()):
    args = ["convert", "-size", "1024x768", "xc:black"]
    for name, (x, y), sc in items:
        p = os.path.join(src, name)
        w, h = size(p)
        W, H = round(w * sc), round(h * sc)
        args += ["(", p, "-resize", "%dx%d!" % (W, H), ")", "-geometry",
                 "+%d+%d" % (round(x - W / 2), round(768 - y - H / 2)), "-composite"]
    for (x0, y0, x1, y1), col in boxes:
        args += ["-fill", "none", "-stroke", col, "-strokewidth", "2", "-draw",
                 "rectangle %d,%d %d,%d" % (x0, 768 - y1, x1, 768 - y0)]
    args += ["-strip", dest]
    subprocess.run(args, check=True)


def main():
    src, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    play = [("Play_Area_Bg.png", (512, 384), 1), ("Right.png", art.COP_CENTRE, 1)]
    for d, name in art.KILLER_FILE.items():
        play.append((name, art.STOP[d], 1))
    for d, name in art.FIRE_FILE.items():
        play.append((name, art.FLASH[d], 1))
    play += [("Points_img.png", (929, 35), 1), ("Worng_img.png", (50, 40), 0.5),
             ("Worng_img.png", (100, 40), 0.5), ("Kill_25.png", (530, 420), 0.7)]
    boxes = []
    for d, name in art.KILLER_FILE.items():
        w, h = art.KILLER_SIZE[d]
        zx, zy = art.ZONE[d]
        boxes.append(((zx - 0.3 * w, zy - 0.3 * h, zx + 0.3 * w, zy + 0.3 * h), "#00ff66"))
    cw, ch = art.COP_CANVAS
    boxes.append(((512 - cw / 4, 350 - ch / 4, 512 + cw / 4, 350 + ch / 4), "#00ccff"))
    compose(src, play, os.path.join(out, "mock-play.png"))
    compose(src, play, os.path.join(out, "mock-play-zones.png"), boxes)
    menu = [("Main_Bg.png", (512, 384), 1), ("Cop.png", (182, 236), 1),
            ("Killer.png", (760, 232), 1), ("Vantrell.png", (263, 658), 1),
            ("vs.png", (527, 576), 1), ("Robbers.png", (786, 526), 1), ("Play.png", (489, 210), 1),
            ("MoreGames_btn.png", (480, 70), 1), ("Sound.png", (800, 94), 1),
            ("Fire_Left.png", (400, 367), 1)]
    compose(src, menu, os.path.join(out, "mock-menu.png"))
    board = [("Play_Area_Bg.png", (512, 384), 1), ("Start.png", art.COP_CENTRE, 1),
             ("Kill_Cops.png", (480, 167), 1), ("Score-board.png", (512, 384), 1),
             ("Btn_Try_Again.png", (302, 145), 1), ("Share_btn.png", (482, 155), 0.8),
             ("Btn_Main_Menu.png", (632, 165), 1)]
    compose(src, board, os.path.join(out, "mock-board.png"))
    pause = [("Play_Area_Bg.png", (512, 384), 1), ("Start.png", art.COP_CENTRE, 1),
             ("Pause_BG.png", (512, 384), 1), ("Paused.png", (514, 389), 1),
             ("Btn_Resume.png", (502, 435), 1), ("Btn_Restart.png", (502, 335), 1),
             ("Btn_Home.png", (502, 235), 1)]
    compose(src, pause, os.path.join(out, "mock-pause.png"))


if __name__ == "__main__":
    main()
