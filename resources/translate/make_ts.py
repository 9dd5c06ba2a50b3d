#!/usr/bin/env python3
"""Writes lang_Chinese.ts and lang_English.ts beside this script.

Used once to lay out the catalogues; the committed .ts files are the sources from
then on (edit them with Qt Linguist or by hand, this script need not be run again).
A message whose translation is None is kept unfinished and empty, so its source
text shows.
"""
import os
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))


def lvx_widget():
    msgs = []
    msgs += [("WIN %d" % n, "窗口 %d" % n) for n in range(1, 17)]
    msgs += [("OUT %d" % n, "窗口 %d" % n) for n in range(1, 17)]
    msgs += [("SDI %d" % n, "窗口%d字符" % n) for n in range(1, 17)]
    msgs += [("Window_%02d" % n, "窗口%d" % n) for n in range(1, 17)]
    msgs += [("CH %02d & %02d" % (a, a + 1), "加嵌通道%02d和%02d" % (a, a + 1)) for a in range(1, 17, 2)]
    msgs += [("SDI_%02d" % n, None) for n in range(1, 17)]
    msgs += [
        ("ALL AUDIO METER ON", "所有音频柱开关"),
        ("ALL UMD ON", "所有字符开关"),
        ("AUDIO", "音频"),
        ("All Windows", "所有窗口"),
        ("Audio Alarm Enable", "音频报警开关"),
        ("Audio Meter", "音频柱开关"),
        ("Audio Source From", "设置音频源"),
        ("Black", "黑色"),
        ("Blue", "蓝色"),
        ("Border Color", "边框颜色开关"),
        ("COLORS", "颜色"),
        ("CONTROLS", "控制"),
        ("Cancel", "取消"),
        ("Channel", "声音通道"),
        ("Cyan", "青色"),
        ("Format Background Text Color", "信号源背景颜色"),
        ("Format Status", "信号源开关"),
        ("Format Status Text Color", "信号源文本颜色"),
        ("Gray", "灰色"),
        ("Green", "绿色"),
        ("HalfTrans", "半透明"),
        ("LANGUAGE", "语言"),
        ("LAYOUT", "模式"),
        ("LOCK", "锁"),
        ("LightBlue", "淡蓝色"),
        ("LightCyan", "淡青色"),
        ("LightGreen", "淡绿色"),
        ("LightYellow", "淡黄色"),
        ("Load Custom1", "加载自定义配置1"),
        ("Load Custom2", "加载到自定义配置2"),
        ("Load Default", "加载默认配置"),
        ("LV4420", None),
        ("Magenta", "洋酒红"),
        ("NULL", "空"),
        ("OFF", "关"),
        ("ON", "开"),
        ("ONE TO ONE", "矩阵一一对应"),
        ("Ok", "确定"),
        ("Output Format", "输出分辨率格式"),
        ("PICTURE", "画面"),
        ("Red", "红色"),
        ("SCANNING", "搜索"),
        ("SETTINGS", "设置"),
        ("SWITCHER", "切换"),
        ("Save To Custom1", "保存到自定义配置1"),
        ("Save To Custom2", "保存到自定义配置2"),
        ("Source", "字符源窗口"),
        ("Time Code Background Color", "时间码背景颜色"),
        ("Time Code Text Color", "时间码文本颜色"),
        ("Timecode Enable", "时间码开关"),
        ("Trans", "透明"),
        ("UMD", "字符"),
        ("UMD Background Color", "字符背景颜色"),
        ("UMD Text Color", "字符文本颜色"),
        ("UNLOCK", "未锁定"),
        ("Version:%1", "版本:%1"),
        ("Version:0.0.0.0       ", None),
        ("VioletRed", "紫红"),
        ("White", "白色"),
        ("Windows", "窗口"),
        ("Yellow", "黄色"),
        ("Exiting Multi-viewer Mode will make Loopout return to the status you set for "
         "Switcher Mode last time. \nAre you sure? ",
         "退出多查看器模式将使循环输出恢复到上次为切换器模式设置的状态。你确定吗? "),
        ("Exiting Switcher Mode will default the Matrix to one-to-one until you return to "
         "Switcher Mode. \nAre you sure? ",
         "退出切换器模式将默认矩阵为一对一，直到您返回切换器模式。你确定吗? "),
    ]
    return msgs


CHINESE = [
    ("LVX_Widget", lvx_widget()),
    ("ModeGroupBox", [("SDI 1", "通道1字符")]),
    ("SetWidget", [
        ("APPLY", "应用"),
        ("Baud Rate", "波特率"),
        ("CONNECT", "连接"),
        ("Connection Mode", "连接模式"),
        ("DHCP", "动态"),
        ("DISCONNECT", "断开连接"),
        ("Default Gateway", "默认网关"),
        ("IP Address", "IP 地址"),
        ("LAN Port", "网络"),
        ("Network", "网络模式"),
        ("SETTING", "设置"),
        ("Serial Port", "串口"),
        ("Static", "静态"),
        ("Subnet Mask", "子网掩码"),
    ]),
]


def write_ts(path, language, contexts):
    # Without a language the compiled catalogue carries no language block: the
    # empty English catalogue is then only the 16-byte header.
    lang = ' language="%s"' % language if language else ""
    lines = ['<?xml version="1.0" encoding="utf-8"?>', "<!DOCTYPE TS>",
             '<TS version="2.1"%s>' % lang]
    for name, msgs in contexts:
        lines.append("<context>")
        lines.append("    <name>%s</name>" % name)
        for src, tr in msgs:
            lines.append("    <message>")
            lines.append("        <source>%s</source>" % escape(src))
            if tr is None:
                lines.append('        <translation type="unfinished"></translation>')
            else:
                lines.append("        <translation>%s</translation>" % escape(tr))
            lines.append("    </message>")
        lines.append("</context>")
    lines.append("</TS>")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    counts = {name: len(msgs) for name, msgs in CHINESE}
    assert counts == {"LVX_Widget": 151, "ModeGroupBox": 1, "SetWidget": 14}, counts
    write_ts(os.path.join(HERE, "lang_Chinese.ts"), "zh_CN", CHINESE)
    write_ts(os.path.join(HERE, "lang_English.ts"), None, [])
