<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>CAboutDlg</name>
    <message>
        <source>关于 VarnostellionPlusDlg</source>
        <translation>About VarnostellionPlusDlg</translation>
    </message>
    <message>
        <source>VarnostellionPlusDlg，1.0 版</source>
        <translation>VarnostellionPlusDlg, Version 1.0</translation>
    </message>
    <message>
        <source>触摸面板测试站</source>
        <translation>Touch Panel Tester</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CColorBar</name>
    <message>
        <source>无读数</source>
        <translation>NO DATA</translation>
    </message>
</context>
<context>
    <name>CConfigFile</name>
    <message>
        <source>文件保存失败！</source>
        <translation>Could not save the file.</translation>
    </message>
    <message>
        <source>参数保存</source>
        <translation>Save Parameters</translation>
    </message>
    <message>
        <source>文件保存成功！</source>
        <translation>File saved.</translation>
    </message>
    <message>
        <source>文件载入失败！</source>
        <translation>Could not load the file.</translation>
    </message>
    <message>
        <source>参数载入</source>
        <translation>Load Parameters</translation>
    </message>
    <message>
        <source>设备类型与配置参数不符!</source>
        <translation>The device type does not match the configuration file!</translation>
    </message>
    <message>
        <source>文件载入成功！</source>
        <translation>File loaded.</translation>
    </message>
</context>
<context>
    <name>CExpandDlg</name>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>行数</source>
        <translation>Row</translation>
    </message>
    <message>
        <source>列数</source>
        <translation>Col</translation>
    </message>
    <message>
        <source>索引</source>
        <translation>Addr. No.</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>扩展板参数设定</source>
        <translation>Expansion Board Settings</translation>
    </message>
    <message>
        <source>扩展板地址设定</source>
        <translation>Expansion Boards</translation>
    </message>
    <message>
        <source>扩展板数量</source>
        <translation>Boards</translation>
    </message>
    <message>
        <source>扩展板地址</source>
        <translation>Addresses</translation>
    </message>
    <message>
        <source>界面行列数设定</source>
        <translation>Grid Size</translation>
    </message>
    <message>
        <source>通道数映射关系</source>
        <translation>Channel Mapping</translation>
    </message>
    <message>
        <source>快速初始化</source>
        <translation>Quick Init</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read Board</translation>
    </message>
    <message>
        <source>写入</source>
        <translation>Write Board</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>Get Size</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>Set Size</translation>
    </message>
</context>
<context>
    <name>CLegacyExport</name>
    <message>
        <source>文件保存失败！</source>
        <translation>Could not save the file.</translation>
    </message>
    <message>
        <source>参数保存</source>
        <translation>Save Parameters</translation>
    </message>
</context>
<context>
    <name>CSampleGrabberCB</name>
    <message>
        <source>无法保存照片：%1</source>
        <translation>Could not save the snapshot: %1</translation>
    </message>
</context>
<context>
    <name>CSettingDlg</name>
    <message>
        <source>基准值参数设定</source>
        <translation>Reference Settings</translation>
    </message>
    <message>
        <source>第%1行,第%2列 基准值参数设定</source>
        <translation>Row %1, Column %2 Reference Settings</translation>
    </message>
    <message>
        <source>Averange</source>
        <translation>Average</translation>
    </message>
    <message>
        <source>坐标范围</source>
        <translation>Display Range</translation>
    </message>
    <message>
        <source>显示数值上限</source>
        <translation>Maximum</translation>
    </message>
    <message>
        <source>显示数值下限</source>
        <translation>Minimum</translation>
    </message>
    <message>
        <source>上下限设定</source>
        <translation>Limits</translation>
    </message>
    <message>
        <source>按照百分比</source>
        <translation>Percent</translation>
    </message>
    <message>
        <source>按照下上限</source>
        <translation>Offsets</translation>
    </message>
    <message>
        <source>全部打开</source>
        <translation>Open All</translation>
    </message>
    <message>
        <source>全部关闭</source>
        <translation>Close All</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CUserAboutDlg</name>
    <message>
        <source>%1年-%2月-%3日</source>
        <translatorcomment>Year-month-day, the ISO 8601 order, on purpose: one date reads the same on every bench.</translatorcomment>
        <translation>%1-%2-%3</translation>
    </message>
    <message>
        <source>关于本程序</source>
        <translation>About This Program</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>触摸面板测试站 设备信息</source>
        <translation>Touch Panel Tester Device Info</translation>
    </message>
    <message>
        <source>固件信息</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>固件类型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>固件版本</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>固件日期</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>软件信息</source>
        <translation>Software</translation>
    </message>
    <message>
        <source>软件版本</source>
        <translation>Version</translation>
    </message>
</context>
<context>
    <name>CVarnostellionPlusDlgApp</name>
    <message>
        <source>已经运行了一个程序，禁止同时开启两个相同的程序!</source>
        <translation>The program is already running. Only one copy may run at a time!</translation>
    </message>
    <message>
        <source>无法使用默认的板卡目录，程序不能启动：
%1</source>
        <translation>The default board directory cannot be used, so the program cannot start:
%1</translation>
    </message>
</context>
<context>
    <name>CVarnostellionPlusDlgDlg</name>
    <message>
        <source>USB设备已经插入</source>
        <translation>USB device plugged in</translation>
    </message>
    <message>
        <source>设备已经断开</source>
        <translation>Device disconnected</translation>
    </message>
    <message>
        <source>设备已经插入</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>参数设置有误，请重新设置参数！</source>
        <translation>The parameters are wrong. Please set them again!</translation>
    </message>
    <message>
        <source>基准值参数设定</source>
        <translation>Reference Settings</translation>
    </message>
    <message>
        <source>%1行%2列参数设定</source>
        <translation>Row %1, Column %2 Settings</translation>
    </message>
    <message>
        <source>设备未插入</source>
        <translation>No device</translation>
    </message>
    <message>
        <source>当前帧=%1</source>
        <translation>Frame=%1</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>检测到测试板，但无法打开：
%1
请安装 udev 规则后重新插入测试板。</source>
        <translation>A tester board was found but cannot be opened:
%1
Install the udev rule, then plug the board in again.</translation>
    </message>
</context>
<context>
    <name>CVideoDialog</name>
    <message>
        <source>视频窗口</source>
        <translation>Video Window</translation>
    </message>
    <message>
        <source>开启摄像头</source>
        <translation>Start Camera</translation>
    </message>
    <message>
        <source>拍照</source>
        <translation>Snapshot</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>FileCommandContext</name>
    <message>
        <source>配置文件(*.ini)|*.ini||</source>
        <translation>Configuration files (*.ini)|*.ini||</translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>保存配置文件(&amp;B)</source>
        <translation>&amp;Save Configuration File</translation>
    </message>
    <message>
        <source>载入配置文件(&amp;Z)</source>
        <translation>&amp;Load Configuration File</translation>
    </message>
    <message>
        <source>保存为旧格式配置文件(&amp;S)</source>
        <translation>Save in &amp;Old Format</translation>
    </message>
    <message>
        <source>载入旧格式配置文件(&amp;L)</source>
        <translation>Load from Ol&amp;d Format</translation>
    </message>
    <message>
        <source>编辑(&amp;E)</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>设置(&amp;S)</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>使能指示(&amp;E)</source>
        <translation>&amp;Enable Indication</translation>
    </message>
    <message>
        <source>清除指示(&amp;C)</source>
        <translation>&amp;Clear Indication</translation>
    </message>
    <message>
        <source>使能蜂鸣器(&amp;B)</source>
        <translation>&amp;Buzzer</translation>
    </message>
    <message>
        <source>使能(&amp;E)</source>
        <translation>&amp;Enable</translation>
    </message>
    <message>
        <source>反转(&amp;I)</source>
        <translation>&amp;Invert</translation>
    </message>
    <message>
        <source>使能指示灯(&amp;L)</source>
        <translation>&amp;Lamps</translation>
    </message>
    <message>
        <source>摄像头</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>扩展板设定(&amp;X)</source>
        <translation>E&amp;xpansion</translation>
    </message>
    <message>
        <source>扩展设定(&amp;E)</source>
        <translation>&amp;Expansion Board Settings</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>检查新版本(&amp;O)</source>
        <translation>Check for &amp;Updates</translation>
    </message>
    <message>
        <source>关于(&amp;A)</source>
        <translation>&amp;About</translation>
    </message>
</context>
<context>
    <name>OperatorPrompts</name>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>RecordingPane</name>
    <message>
        <source>记录无法写入，%1 条等待</source>
        <translation>Records cannot be written, %1 waiting</translation>
    </message>
    <message>
        <source>记录服务器不可用</source>
        <translation>Records server unusable</translation>
    </message>
    <message>
        <source>记录服务器未连接，%1 条待上传</source>
        <translation>Records server not reached, %1 to send</translation>
    </message>
    <message>
        <source>扫描：%1</source>
        <translation>Scanning: %1</translation>
    </message>
    <message>
        <source>序列号：无</source>
        <translation>Serial: none</translation>
    </message>
    <message>
        <source>序列号：%1</source>
        <translation>Serial: %1</translation>
    </message>
    <message>
        <source>上一片：合格</source>
        <translation>Last: PASS</translation>
    </message>
    <message>
        <source>上一片：不合格</source>
        <translation>Last: FAIL</translation>
    </message>
    <message>
        <source>上一片：未完成</source>
        <translation>Last: INCOMPLETE</translation>
    </message>
    <message>
        <source>序列号无效：含控制字符</source>
        <translation>Serial refused: control characters</translation>
    </message>
    <message>
        <source>序列号无效：超过 %1 个字符</source>
        <translation>Serial refused: over %1 characters</translation>
    </message>
    <message>
        <source>序列号无效：为空</source>
        <translation>Serial refused: empty</translation>
    </message>
    <message>
        <source>序列号无效：格式不符</source>
        <translation>Serial refused: wrong format</translation>
    </message>
    <message>
        <source>待上传：%1 条</source>
        <translation>To send to the server: %1</translation>
    </message>
</context>
<context>
    <name>StringTable</name>
    <message>
        <source>关于 VarnostellionPlusDlg(&amp;A)...</source>
        <translation>&amp;About VarnostellionPlusDlg...</translation>
    </message>
    <message>
        <source>Windows 套接字初始化失败。</source>
        <translation>Windows sockets initialization failed.</translation>
    </message>
    <message>
        <source>请插入设备</source>
        <translation>Plug in a device</translation>
    </message>
    <message>
        <source>奥本卡电子 触摸屏测试系统</source>
        <translation>Orbenka Electronics Touch Panel Test System</translation>
    </message>
    <message>
        <source>泰尔马斯科技 触摸屏测试系统</source>
        <translation>Telmars Technology Touch Panel Test System</translation>
    </message>
    <message>
        <source>电容式触摸屏测试系统</source>
        <translation>Capacitive Touch Panel Test System</translation>
    </message>
</context>
<context>
    <name>VersionHistory</name>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>应用程序版本</source>
        <translation>Program</translation>
    </message>
    <message>
        <source>修订内容</source>
        <translation>Changes</translation>
    </message>
    <message>
        <source>固件版本</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>BootLoader版本</source>
        <translation>Bootloader</translation>
    </message>
    <message>
        <source>初始版本发布</source>
        <translation>First release</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>增加看门狗</source>
        <translation>Watchdog added</translation>
    </message>
    <message>
        <source>增加稳定性</source>
        <translation>More stable</translation>
    </message>
    <message>
        <source>增加参数保存与载入</source>
        <translation>Saving and loading of parameters added</translation>
    </message>
    <message>
        <source>增加视频窗口</source>
        <translation>Video window added</translation>
    </message>
    <message>
        <source>修正扩展状态读取采样错误问题</source>
        <translation>Sampling error when reading the expansion state fixed</translation>
    </message>
    <message>
        <source>提升速度,修正错误X</source>
        <translation>Faster, bug X fixed</translation>
    </message>
    <message>
        <source>修正错误</source>
        <translation>Bug fixes</translation>
    </message>
</context>
<context>
    <name>boardmessages</name>
    <message>
        <source>参数读取失败！</source>
        <translation>Could not read the parameters!</translation>
    </message>
    <message>
        <source>参数写入失败！</source>
        <translation>Could not write the parameters!</translation>
    </message>
    <message>
        <source>该单元格没有映射到扩展板通道！</source>
        <translation>This cell is not mapped to an expansion board channel!</translation>
    </message>
</context>
<context>
    <name>identity</name>
    <message>
        <source>设备ID=%1</source>
        <translation>Device ID=%1</translation>
    </message>
</context>
</TS>
