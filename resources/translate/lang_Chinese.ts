<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>LVX_Widget</name>
    <message>
        <source>WIN 1</source>
        <translation>窗口 1</translation>
    </message>
    <message>
        <source>WIN 2</source>
        <translation>窗口 2</translation>
    </message>
    <message>
        <source>WIN 3</source>
        <translation>窗口 3</translation>
    </message>
    <message>
        <source>WIN 4</source>
        <translation>窗口 4</translation>
    </message>
    <message>
        <source>WIN 5</source>
        <translation>窗口 5</translation>
    </message>
    <message>
        <source>WIN 6</source>
        <translation>窗口 6</translation>
    </message>
    <message>
        <source>WIN 7</source>
        <translation>窗口 7</translation>
    </message>
    <message>
        <source>WIN 8</source>
        <translation>窗口 8</translation>
    </message>
    <message>
        <source>WIN 9</source>
        <translation>窗口 9</translation>
    </message>
    <message>
        <source>WIN 10</source>
        <translation>窗口 10</translation>
    </message>
    <message>
        <source>WIN 11</source>
        <translation>窗口 11</translation>
    </message>
    <message>
        <source>WIN 12</source>
        <translation>窗口 12</translation>
    </message>
    <message>
        <source>WIN 13</source>
        <translation>窗口 13</translation>
    </message>
    <message>
        <source>WIN 14</source>
        <translation>窗口 14</translation>
    </message>
    <message>
        <source>WIN 15</source>
        <translation>窗口 15</translation>
    </message>
    <message>
        <source>WIN 16</source>
        <translation>窗口 16</translation>
    </message>
    <message>
        <source>OUT 1</source>
        <translation>窗口 1</translation>
    </message>
    <message>
        <source>OUT 2</source>
        <translation>窗口 2</translation>
    </message>
    <message>
        <source>OUT 3</source>
        <translation>窗口 3</translation>
    </message>
    <message>
        <source>OUT 4</source>
        <translation>窗口 4</translation>
    </message>
    <message>
        <source>OUT 5</source>
        <translation>窗口 5</translation>
    </message>
    <message>
        <source>OUT 6</source>
        <translation>窗口 6</translation>
    </message>
    <message>
        <source>OUT 7</source>
        <translation>窗口 7</translation>
    </message>
    <message>
        <source>OUT 8</source>
        <translation>窗口 8</translation>
    </message>
    <message>
        <source>OUT 9</source>
        <translation>窗口 9</translation>
    </message>
    <message>
        <source>OUT 10</source>
        <translation>窗口 10</translation>
    </message>
    <message>
        <source>OUT 11</source>
        <translation>窗口 11</translation>
    </message>
    <message>
        <source>OUT 12</source>
        <translation>窗口 12</translation>
    </message>
    <message>
        <source>OUT 13</source>
        <translation>窗口 13</translation>
    </message>
    <message>
        <source>OUT 14</source>
        <translation>窗口 14</translation>
    </message>
    <message>
        <source>OUT 15</source>
        <translation>窗口 15</translation>
    </message>
    <message>
        <source>OUT 16</source>
        <translation>窗口 16</translation>
    </message>
    <message>
        <source>SDI 1</source>
        <translation>窗口1字符</translation>
    </message>
    <message>
        <source>SDI 2</source>
        <translation>窗口2字符</translation>
    </message>
    <message>
        <source>SDI 3</source>
        <translation>窗口3字符</translation>
    </message>
    <message>
        <source>SDI 4</source>
        <translation>窗口4字符</translation>
    </message>
    <message>
        <source>SDI 5</source>
        <translation>窗口5字符</translation>
    </message>
    <message>
        <source>SDI 6</source>
        <translation>窗口6字符</translation>
    </message>
    <message>
        <source>SDI 7</source>
        <translation>窗口7字符</translation>
    </message>
    <message>
        <source>SDI 8</source>
        <translation>窗口8字符</translation>
    </message>
    <message>
        <source>SDI 9</source>
        <translation>窗口9字符</translation>
    </message>
    <message>
        <source>SDI 10</source>
        <translation>窗口10字符</translation>
    </message>
    <message>
        <source>SDI 11</source>
        <translation>窗口11字符</translation>
    </message>
    <message>
        <source>SDI 12</source>
        <translation>窗口12字符</translation>
    </message>
    <message>
        <source>SDI 13</source>
        <translation>窗口13字符</translation>
    </message>
    <message>
        <source>SDI 14</source>
        <translation>窗口14字符</translation>
    </message>
    <message>
        <source>SDI 15</source>
        <translation>窗口15字符</translation>
    </message>
    <message>
        <source>SDI 16</source>
        <translation>窗口16字符</translation>
    </message>
    <message>
        <source>Window_01</source>
        <translation>窗口1</translation>
    </message>
    <message>
        <source>Window_02</source>
        <translation>窗口2</translation>
    </message>
    <message>
        <source>Window_03</source>
        <translation>窗口3</translation>
    </message>
    <message>
        <source>Window_04</source>
        <translation>窗口4</translation>
    </message>
    <message>
        <source>Window_05</source>
        <translation>窗口5</translation>
    </message>
    <message>
        <source>Window_06</source>
        <translation>窗口6</translation>
    </message>
    <message>
        <source>Window_07</source>
        <translation>窗口7</translation>
    </message>
    <message>
        <source>Window_08</source>
        <translation>窗口8</translation>
    </message>
    <message>
        <source>Window_09</source>
        <translation>窗口9</translation>
    </message>
    <message>
        <source>Window_10</source>
        <translation>窗口10</translation>
    </message>
    <message>
        <source>Window_11</source>
        <translation>窗口11</translation>
    </message>
    <message>
        <source>Window_12</source>
        <translation>窗口12</translation>
    </message>
    <message>
        <source>Window_13</source>
        <translation>窗口13</translation>
    </message>
    <message>
        <source>Window_14</source>
        <translation>窗口14</translation>
    </message>
    <message>
        <source>Window_15</source>
        <translation>窗口15</translation>
    </message>
    <message>
        <source>Window_16</source>
        <translation>窗口16</translation>
    </message>
    <message>
        <source>CH 01 &amp; 02</source>
        <translation>加嵌通道01和02</translation>
    </message>
    <message>
        <source>CH 03 &amp; 04</source>
        <translation>加嵌通道03和04</translation>
    </message>
    <message>
        <source>CH 05 &amp; 06</source>
        <translation>加嵌通道05和06</translation>
    </message>
    <message>
        <source>CH 07 &amp; 08</source>
        <translation>加嵌通道07和08</translation>
    </message>
    <message>
        <source>CH 09 &amp; 10</source>
        <translation>加嵌通道09和10</translation>
    </message>
    <message>
        <source>CH 11 &amp; 12</source>
        <translation>加嵌通道11和12</translation>
    </message>
    <message>
        <source>CH 13 &amp; 14</source>
        <translation>加嵌通道13和14</translation>
    </message>
    <message>
        <source>CH 15 &amp; 16</source>
        <translation>加嵌通道15和16</translation>
    </message>
    <message>
        <source>SDI_01</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SDI_02</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SDI_03</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SDI_04</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SDI_05</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SDI_06</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SDI_07</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SDI_08</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SDI_09</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SDI_10</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SDI_11</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SDI_12</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SDI_13</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SDI_14</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SDI_15</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SDI_16</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ALL AUDIO METER ON</source>
        <translation>所有音频柱开关</translation>
    </message>
    <message>
        <source>ALL UMD ON</source>
        <translation>所有字符开关</translation>
    </message>
    <message>
        <source>AUDIO</source>
        <translation>音频</translation>
    </message>
    <message>
        <source>All Windows</source>
        <translation>所有窗口</translation>
    </message>
    <message>
        <source>Audio Alarm Enable</source>
        <translation>音频报警开关</translation>
    </message>
    <message>
        <source>Audio Meter</source>
        <translation>音频柱开关</translation>
    </message>
    <message>
        <source>Audio Source From</source>
        <translation>设置音频源</translation>
    </message>
    <message>
        <source>Black</source>
        <translation>黑色</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>蓝色</translation>
    </message>
    <message>
        <source>Border Color</source>
        <translation>边框颜色开关</translation>
    </message>
    <message>
        <source>COLORS</source>
        <translation>颜色</translation>
    </message>
    <message>
        <source>CONTROLS</source>
        <translation>控制</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>声音通道</translation>
    </message>
    <message>
        <source>Cyan</source>
        <translation>青色</translation>
    </message>
    <message>
        <source>Format Background Text Color</source>
        <translation>信号源背景颜色</translation>
    </message>
    <message>
        <source>Format Status</source>
        <translation>信号源开关</translation>
    </message>
    <message>
        <source>Format Status Text Color</source>
        <translation>信号源文本颜色</translation>
    </message>
    <message>
        <source>Gray</source>
        <translation>灰色</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>绿色</translation>
    </message>
    <message>
        <source>HalfTrans</source>
        <translation>半透明</translation>
    </message>
    <message>
        <source>LANGUAGE</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>LAYOUT</source>
        <translation>模式</translation>
    </message>
    <message>
        <source>LOCK</source>
        <translation>锁</translation>
    </message>
    <message>
        <source>LightBlue</source>
        <translation>淡蓝色</translation>
    </message>
    <message>
        <source>LightCyan</source>
        <translation>淡青色</translation>
    </message>
    <message>
        <source>LightGreen</source>
        <translation>淡绿色</translation>
    </message>
    <message>
        <source>LightYellow</source>
        <translation>淡黄色</translation>
    </message>
    <message>
        <source>Load Custom1</source>
        <translation>加载自定义配置1</translation>
    </message>
    <message>
        <source>Load Custom2</source>
        <translation>加载到自定义配置2</translation>
    </message>
    <message>
        <source>Load Default</source>
        <translation>加载默认配置</translation>
    </message>
    <message>
        <source>LV4420</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Magenta</source>
        <translation>洋酒红</translation>
    </message>
    <message>
        <source>NULL</source>
        <translation>空</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>关</translation>
    </message>
    <message>
        <source>ON</source>
        <translation>开</translation>
    </message>
    <message>
        <source>ONE TO ONE</source>
        <translation>矩阵一一对应</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Output Format</source>
        <translation>输出分辨率格式</translation>
    </message>
    <message>
        <source>PICTURE</source>
        <translation>画面</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>红色</translation>
    </message>
    <message>
        <source>SCANNING</source>
        <translation>搜索</translation>
    </message>
    <message>
        <source>SETTINGS</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>SWITCHER</source>
        <translation>切换</translation>
    </message>
    <message>
        <source>Save To Custom1</source>
        <translation>保存到自定义配置1</translation>
    </message>
    <message>
        <source>Save To Custom2</source>
        <translation>保存到自定义配置2</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>字符源窗口</translation>
    </message>
    <message>
        <source>Time Code Background Color</source>
        <translation>时间码背景颜色</translation>
    </message>
    <message>
        <source>Time Code Text Color</source>
        <translation>时间码文本颜色</translation>
    </message>
    <message>
        <source>Timecode Enable</source>
        <translation>时间码开关</translation>
    </message>
    <message>
        <source>Trans</source>
        <translation>透明</translation>
    </message>
    <message>
        <source>UMD</source>
        <translation>字符</translation>
    </message>
    <message>
        <source>UMD Background Color</source>
        <translation>字符背景颜色</translation>
    </message>
    <message>
        <source>UMD Text Color</source>
        <translation>字符文本颜色</translation>
    </message>
    <message>
        <source>UNLOCK</source>
        <translation>未锁定</translation>
    </message>
    <message>
        <source>Version:%1</source>
        <translation>版本:%1</translation>
    </message>
    <message>
        <source>Version:0.0.0.0       </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VioletRed</source>
        <translation>紫红</translation>
    </message>
    <message>
        <source>White</source>
        <translation>白色</translation>
    </message>
    <message>
        <source>Windows</source>
        <translation>窗口</translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation>黄色</translation>
    </message>
    <message>
        <source>Exiting Multi-viewer Mode will make Loopout return to the status you set for Switcher Mode last time. 
Are you sure? </source>
        <translation>退出多查看器模式将使循环输出恢复到上次为切换器模式设置的状态。你确定吗? </translation>
    </message>
    <message>
        <source>Exiting Switcher Mode will default the Matrix to one-to-one until you return to Switcher Mode. 
Are you sure? </source>
        <translation>退出切换器模式将默认矩阵为一对一，直到您返回切换器模式。你确定吗? </translation>
    </message>
    <message>
        <source>Local UDP port %1 cannot be opened: %2. Replies from the device cannot arrive; start the panel with another --local-port.</source>
        <translation>无法打开本地 UDP 端口 %1：%2。设备的回复无法到达；请用其他 --local-port 启动面板。</translation>
    </message>
    <message>
        <source>ADD…</source>
        <translation>添加…</translation>
    </message>
    <message>
        <source>Add a device by its IPv4 address (the search does not cross subnets)</source>
        <translation>按 IPv4 地址添加设备（搜索不跨子网）</translation>
    </message>
    <message>
        <source>Add a device</source>
        <translation>添加设备</translation>
    </message>
    <message>
        <source>IPv4 address of the device:</source>
        <translation>设备的 IPv4 地址：</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not an IPv4 address (allowed: %2).</source>
        <translation>“%1”不是 IPv4 地址（允许：%2）。</translation>
    </message>
    <message>
        <source>LAN %1</source>
        <translation>网络 %1</translation>
    </message>
    <message>
        <source>serial %1</source>
        <translation>串口 %1</translation>
    </message>
    <message>
        <source>serial line (closed)</source>
        <translation>串口（已关闭）</translation>
    </message>
    <message>
        <source>online</source>
        <translation>在线</translation>
    </message>
    <message>
        <source>no answer for %1 s</source>
        <translation>%1 秒无应答</translation>
    </message>
    <message>
        <source>offline since %1</source>
        <translation>自 %1 起离线</translation>
    </message>
    <message>
        <source>Last command not sent: %1</source>
        <translation>上一条命令未发送：%1</translation>
    </message>
    <message>
        <source>command not sent: %1</source>
        <translation>命令未发送：%1</translation>
    </message>
    <message>
        <source>serial port closed: %1</source>
        <translation>串口已关闭：%1</translation>
    </message>
    <message>
        <source>The device reports layout code %1, which this panel does not know: the preview keeps the last known layout.</source>
        <translation>设备报告的布局代码 %1 本面板不认识：预览保持上一个已知布局。</translation>
    </message>
    <message>
        <source>Layout code %1</source>
        <translation>布局代码 %1</translation>
    </message>
    <message>
        <source>loading the factory default…</source>
        <translation>正在加载出厂默认配置…</translation>
    </message>
    <message>
        <source>loading Custom %1…</source>
        <translation>正在加载自定义 %1…</translation>
    </message>
    <message>
        <source>Load the factory default? Every setting of the device is replaced. 
Are you sure? </source>
        <translation>加载出厂默认配置？设备的所有设置都将被替换。你确定吗? </translation>
    </message>
    <message>
        <source>Saved to Custom %1</source>
        <translation>已保存到自定义 %1</translation>
    </message>
    <message>
        <source>Load Custom %1? Every setting of the device is replaced by the saved one. 
Are you sure? </source>
        <translation>加载自定义 %1？设备的所有设置都将被保存的设置替换。你确定吗? </translation>
    </message>
    <message>
        <source>Save the device&apos;s settings to Custom %1? What Custom %1 held is replaced. 
Are you sure? </source>
        <translation>将设备的设置保存到自定义 %1？自定义 %1 原有的内容将被替换。你确定吗? </translation>
    </message>
    <message>
        <source>No answer from %1 since %2 — changes are not possible</source>
        <translation>%1 自 %2 起无应答 — 无法进行更改</translation>
    </message>
</context>
<context>
    <name>ModeGroupBox</name>
    <message>
        <source>SDI 1</source>
        <translation>通道1字符</translation>
    </message>
</context>
<context>
    <name>SetWidget</name>
    <message>
        <source>APPLY</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Baud Rate</source>
        <translation>波特率</translation>
    </message>
    <message>
        <source>CONNECT</source>
        <translation>连接</translation>
    </message>
    <message>
        <source>Connection Mode</source>
        <translation>连接模式</translation>
    </message>
    <message>
        <source>DHCP</source>
        <translation>动态</translation>
    </message>
    <message>
        <source>DISCONNECT</source>
        <translation>断开连接</translation>
    </message>
    <message>
        <source>Default Gateway</source>
        <translation>默认网关</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP 地址</translation>
    </message>
    <message>
        <source>LAN Port</source>
        <translation>网络</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>网络模式</translation>
    </message>
    <message>
        <source>SETTING</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Serial Port</source>
        <translation>串口</translation>
    </message>
    <message>
        <source>Static</source>
        <translation>静态</translation>
    </message>
    <message>
        <source>Subnet Mask</source>
        <translation>子网掩码</translation>
    </message>
    <message>
        <source>The IP address 0.0.0.0 is not a host address.</source>
        <translation>IP 地址 0.0.0.0 不是主机地址。</translation>
    </message>
    <message>
        <source>The IP address 255.255.255.255 is not a host address.</source>
        <translation>IP 地址 255.255.255.255 不是主机地址。</translation>
    </message>
    <message>
        <source>The IP address is a multicast address.</source>
        <translation>IP 地址是组播地址。</translation>
    </message>
    <message>
        <source>The IP address is a loopback address.</source>
        <translation>IP 地址是环回地址。</translation>
    </message>
    <message>
        <source>The subnet mask must be ones followed by zeros, such as 255.255.255.0.</source>
        <translation>子网掩码必须是连续的 1 后跟 0，例如 255.255.255.0。</translation>
    </message>
    <message>
        <source>The IP address is the network or broadcast address of its subnet.</source>
        <translation>IP 地址是其子网的网络地址或广播地址。</translation>
    </message>
    <message>
        <source>The gateway is not in the subnet of the IP address.</source>
        <translation>网关不在 IP 地址所在的子网内。</translation>
    </message>
    <message>
        <source>The gateway is the device&apos;s own address.</source>
        <translation>网关是设备自己的地址。</translation>
    </message>
    <message>
        <source>The gateway is the network or broadcast address of the subnet.</source>
        <translation>网关是子网的网络地址或广播地址。</translation>
    </message>
    <message>
        <source>The IP address is not of the form a.b.c.d (numbers 0-255).</source>
        <translation>IP 地址不是 a.b.c.d 的形式（数字 0-255）。</translation>
    </message>
    <message>
        <source>The subnet mask is not of the form a.b.c.d (numbers 0-255).</source>
        <translation>子网掩码不是 a.b.c.d 的形式（数字 0-255）。</translation>
    </message>
    <message>
        <source>The gateway is not of the form a.b.c.d (numbers 0-255).</source>
        <translation>网关不是 a.b.c.d 的形式（数字 0-255）。</translation>
    </message>
    <message>
        <source>No such serial device: %1</source>
        <translation>没有这个串口设备：%1</translation>
    </message>
    <message>
        <source>Permission denied for %1, or another program has it open: the user must be in the group that owns the device, usually dialout</source>
        <translation>无权访问 %1，或者另一个程序已打开它：用户必须属于拥有该设备的组，通常是 dialout</translation>
    </message>
    <message>
        <source>Cannot open %1: %2</source>
        <translation>无法打开 %1：%2</translation>
    </message>
    <message>
        <source>The serial port %1 was closed: %2</source>
        <translation>串口 %1 已关闭：%2</translation>
    </message>
    <message>
        <source>device removed</source>
        <translation>设备已移除</translation>
    </message>
    <message>
        <source>hang-up</source>
        <translation>线路已挂断</translation>
    </message>
</context>
</TS>
