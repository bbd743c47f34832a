<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>ShownValues</name>
    <message>
        <source>取下面板</source>
        <translation>Panel removed</translation>
    </message>
    <message>
        <source>下一个序列号</source>
        <translation>Next serial</translation>
    </message>
    <message>
        <source>测试板断开</source>
        <translation>Board lost</translation>
    </message>
    <message>
        <source>程序关闭</source>
        <translation>Program closed</translation>
    </message>
    <message>
        <source>开路</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>短路</source>
        <translation>Short</translation>
    </message>
    <message>
        <source>未触摸</source>
        <translation>Never touched</translation>
    </message>
    <message>
        <source>单元 %1,%2 整体</source>
        <translation>Cell %1,%2 (whole)</translation>
    </message>
    <message>
        <source>单元 %1,%2 通道 %3</source>
        <translation>Cell %1,%2 channel %3</translation>
    </message>
</context>
<context>
    <name>ViewExport</name>
    <message>
        <source>无法写入 %1：%2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>导出已取消</source>
        <translation>Export cancelled</translation>
    </message>
    <message>
        <source>无法生成 %1 的图像</source>
        <translation>Cannot make the image of %1</translation>
    </message>
</context>
<context>
    <name>tools::FilterBar</name>
    <message>
        <source>从</source>
        <translation>From</translation>
    </message>
    <message>
        <source>到</source>
        <translation>To</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>全部结论</source>
        <translation>All verdicts</translation>
    </message>
    <message>
        <source>查询</source>
        <translation>Query</translation>
    </message>
    <message>
        <source>全部工站</source>
        <translation>All stations</translation>
    </message>
    <message>
        <source>全部极限组</source>
        <translation>All limit sets</translation>
    </message>
</context>
<context>
    <name>tools::HistogramView</name>
    <message>
        <source>显示</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>Cpk</source>
        <translation>Cpk</translation>
    </message>
    <message>
        <source>样本数</source>
        <translation>Samples</translation>
    </message>
    <message>
        <source>平均值</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>标准差</source>
        <translation>Std dev</translation>
    </message>
    <message>
        <source>下限</source>
        <translation>Lower limit</translation>
    </message>
    <message>
        <source>上限</source>
        <translation>Upper limit</translation>
    </message>
    <message>
        <source>失败次数</source>
        <translation>Failures</translation>
    </message>
    <message>
        <source>失败率</source>
        <translation>Failure rate</translation>
    </message>
    <message>
        <source>单元行</source>
        <translation>Cell row</translation>
    </message>
    <message>
        <source>单元列</source>
        <translation>Cell column</translation>
    </message>
    <message>
        <source>正在统计 %1…</source>
        <translation>Counting %1…</translation>
    </message>
    <message>
        <source>统计分布</source>
        <translation>Histogram</translation>
    </message>
    <message>
        <source>正在计算每个通道的 Cpk…</source>
        <translation>Computing every channel&apos;s Cpk…</translation>
    </message>
    <message>
        <source>计算 Cpk</source>
        <translation>Cpk table</translation>
    </message>
    <message>
        <source>%1：这些记录中没有它的静态值。</source>
        <translation>%1: no value at rest in these records.</translation>
    </message>
    <message>
        <source>%1：样本 %2，平均值 %3，标准差 %4，Cpk %5，下限 %6，上限 %7，极限组 %8</source>
        <translation>%1: %2 samples, mean %3, std dev %4, Cpk %5, lower limit %6, upper limit %7, limit set %8</translation>
    </message>
    <message>
        <source>静态值分布</source>
        <translation>Values at rest</translation>
    </message>
    <message>
        <source>静态值</source>
        <translation>Value at rest</translation>
    </message>
    <message>
        <source>记录数</source>
        <translation>Records</translation>
    </message>
    <message>
        <source>这些记录中没有通道的静态值。</source>
        <translation>No channel has a value at rest in these records.</translation>
    </message>
    <message>
        <source>全部 %1 个通道，Cpk 最低的在前；双击一行查看其分布。</source>
        <translation>All %1 channels, lowest Cpk first; double-click a row for its histogram.</translation>
    </message>
    <message>
        <source>%1（图外另有 %2 个值）</source>
        <translation>%1 (beyond the chart: %2)</translation>
    </message>
</context>
<context>
    <name>tools::HistoryView</name>
    <message>
        <source>结束时间</source>
        <translation>End</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>结论</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source>失败通道</source>
        <translation>Failing channels</translation>
    </message>
    <message>
        <source>工站</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>布局</source>
        <translation>Layout</translation>
    </message>
    <message>
        <source>结束方式</source>
        <translation>Ending</translation>
    </message>
    <message>
        <source>设备ID</source>
        <translation>Device ID</translation>
    </message>
    <message>
        <source>型号</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>极限组</source>
        <translation>Limit set</translation>
    </message>
    <message>
        <source>正在查询…</source>
        <translation>Querying…</translation>
    </message>
    <message>
        <source>查询记录</source>
        <translation>Reading the records</translation>
    </message>
    <message>
        <source>没有符合筛选条件的记录。</source>
        <translation>No record matches the filter.</translation>
    </message>
    <message>
        <source>数据库中还没有记录。</source>
        <translation>The database holds no records yet.</translation>
    </message>
    <message>
        <source>只列出最新的 %1 条记录；请缩小筛选范围。</source>
        <translation>Only the newest %1 records are listed; narrow the filter.</translation>
    </message>
    <message>
        <source>%1 条记录，最新的在前；双击一行查看该记录。</source>
        <translation>%1 records, newest first; double-click a row to see the record.</translation>
    </message>
</context>
<context>
    <name>tools::PanelMap</name>
    <message>
        <source>单元 %1,%2</source>
        <translation>Cell %1,%2</translation>
    </message>
</context>
<context>
    <name>tools::ParetoView</name>
    <message>
        <source>名次</source>
        <translation>Rank</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>失败次数</source>
        <translation>Failures</translation>
    </message>
    <message>
        <source>开路</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>短路</source>
        <translation>Short</translation>
    </message>
    <message>
        <source>未触摸</source>
        <translation>Never touched</translation>
    </message>
    <message>
        <source>占比</source>
        <translation>Share</translation>
    </message>
    <message>
        <source>累计占比</source>
        <translation>Cumulative share</translation>
    </message>
    <message>
        <source>正在统计…</source>
        <translation>Counting…</translation>
    </message>
    <message>
        <source>统计失败</source>
        <translation>Counting failures</translation>
    </message>
    <message>
        <source>失败最多的 %1 个通道，最多的在前；点击柱条查看该通道的分布。</source>
        <translation>The %1 channels that fail most, most frequent first; click a bar for that channel&apos;s histogram.</translation>
    </message>
    <message>
        <source>累计占比 %</source>
        <translation>Cumulative share %</translation>
    </message>
    <message>
        <source>失败柏拉图</source>
        <translation>Failure Pareto</translation>
    </message>
    <message>
        <source>失败通道</source>
        <translation>Failing channels</translation>
    </message>
    <message>
        <source>失败单元</source>
        <translation>Failing cells</translation>
    </message>
    <message>
        <source>这些记录中没有失败。</source>
        <translation>No failures in these records.</translation>
    </message>
    <message>
        <source>失败最多的 %1 个单元，最多的在前（次数 = 该单元失败的记录数）。</source>
        <translation>The %1 cells that fail most, most frequent first (count = records in which the cell failed).</translation>
    </message>
    <message>
        <source>单元 行,列/通道</source>
        <translation>Cell row,col/channel</translation>
    </message>
    <message>
        <source>累计 %</source>
        <translation>Cumulative %</translation>
    </message>
</context>
<context>
    <name>tools::PeriodMapView</name>
    <message>
        <source>失败率</source>
        <translation>Failure rate</translation>
    </message>
    <message>
        <source>Cpk</source>
        <translation>Cpk</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>按：</source>
        <translation>By:</translation>
    </message>
    <message>
        <source>正在计算…</source>
        <translation>Computing…</translation>
    </message>
    <message>
        <source>计算面板图</source>
        <translation>Panel map</translation>
    </message>
    <message>
        <source>这些记录中没有通道的数据。</source>
        <translation>No channel data in these records.</translation>
    </message>
    <message>
        <source>%1 个通道；点击一个通道查看其分布。</source>
        <translation>%1 channels; click a channel for its histogram.</translation>
    </message>
    <message>
        <source>%1
失败率 %2（%3 次），Cpk %4，样本 %5</source>
        <translation>%1
failure rate %2 (%3 times), Cpk %4, %5 samples</translation>
    </message>
    <message>
        <source>Cpk：红 &lt; 1，橙 1 至 1.33，绿 ≥ 1.33，灰 = 无法计算（无离散或无极限）。</source>
        <translation>Cpk: red &lt; 1, orange 1 to 1.33, green ≥ 1.33, grey = none (no spread or no limits).</translation>
    </message>
    <message>
        <source>失败率：白 = 0，橙 = 最高值的一半，深红 = 最高值 %1。</source>
        <translation>Failure rate: white = 0, orange = half the highest, dark red = the highest, %1.</translation>
    </message>
</context>
<context>
    <name>tools::RecordView</name>
    <message>
        <source>在“历史”中双击一条记录即可在此查看。</source>
        <translation>Double-click a record in History to see it here.</translation>
    </message>
    <message>
        <source>通道</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>原因</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>静态值</source>
        <translation>Value at rest</translation>
    </message>
    <message>
        <source>下限</source>
        <translation>Lower limit</translation>
    </message>
    <message>
        <source>上限</source>
        <translation>Upper limit</translation>
    </message>
    <message>
        <source>颜色：静态值在下限（蓝）与上限（黄）之间的位置；红 = 低于下限，紫 = 高于上限，浅灰 = 屏蔽，深灰 = 未测。标记：O 开路，S 短路，T 未触摸。</source>
        <translation>Colour: where the value at rest lies between the lower (blue) and upper limit (yellow); red = below the lower limit, magenta = above the upper, light grey = masked, dark grey = not measured. Marks: O open, S short, T never touched.</translation>
    </message>
    <message>
        <source>正在读取记录 %1…</source>
        <translation>Reading record %1…</translation>
    </message>
    <message>
        <source>读取记录</source>
        <translation>Reading the record</translation>
    </message>
    <message>
        <source>没有编号为 %1 的记录</source>
        <translation>There is no record %1</translation>
    </message>
    <message>
        <source>记录 %1：%2</source>
        <translation>Record %1: %2</translation>
    </message>
    <message>
        <source>编号</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>结论</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source>失败通道</source>
        <translation>Failing channels</translation>
    </message>
    <message>
        <source>工站</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>设备ID</source>
        <translation>Device ID</translation>
    </message>
    <message>
        <source>型号</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>固件</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>布局</source>
        <translation>Layout</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>结束</source>
        <translation>End</translation>
    </message>
    <message>
        <source>结束方式</source>
        <translation>Ending</translation>
    </message>
    <message>
        <source>指示开关</source>
        <translation>Indication</translation>
    </message>
    <message>
        <source>开</source>
        <translation>on</translation>
    </message>
    <message>
        <source>关</source>
        <translation>off</translation>
    </message>
    <message>
        <source>无读数周期</source>
        <translation>Cycles without reading</translation>
    </message>
    <message>
        <source>极限组</source>
        <translation>Limit set</translation>
    </message>
    <message>
        <source>%1
静态值 %2，下限 %3，上限 %4%5</source>
        <translation>%1
at rest %2, lower limit %3, upper limit %4%5</translation>
    </message>
    <message>
        <source>（屏蔽）</source>
        <translation> (masked)</translation>
    </message>
</context>
<context>
    <name>tools::RecordsView</name>
    <message>
        <source>%1失败：%2</source>
        <translation>%1 failed: %2</translation>
    </message>
</context>
<context>
    <name>tools::RecordsWindow</name>
    <message>
        <source>测试记录 - %1</source>
        <translation>Test records - %1</translation>
    </message>
    <message>
        <source>筛选</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>历史</source>
        <translation>History</translation>
    </message>
    <message>
        <source>单条记录</source>
        <translation>One record</translation>
    </message>
    <message>
        <source>良率</source>
        <translation>Yield</translation>
    </message>
    <message>
        <source>失败柏拉图</source>
        <translation>Failure Pareto</translation>
    </message>
    <message>
        <source>通道分布与 Cpk</source>
        <translation>Channel histogram and Cpk</translation>
    </message>
    <message>
        <source>面板图</source>
        <translation>Panel map</translation>
    </message>
    <message>
        <source>正在打开 %1…</source>
        <translation>Opening %1…</translation>
    </message>
    <message>
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>导出表格为 CSV(&amp;C)…</source>
        <translation>Export the table as &amp;CSV…</translation>
    </message>
    <message>
        <source>导出图为 PNG 或 PDF(&amp;P)…</source>
        <translation>Export the &amp;plot as PNG or PDF…</translation>
    </message>
    <message>
        <source>退出(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>只读打开：%1</source>
        <translation>Opened read-only: %1</translation>
    </message>
    <message>
        <source>无法打开记录，未写入任何内容。
%1</source>
        <translation>Cannot open the records; nothing was written.
%1</translation>
    </message>
    <message>
        <source>测试记录</source>
        <translation>Test records</translation>
    </message>
    <message>
        <source>CSV 文件(*.csv)|*.csv||</source>
        <translation>CSV files(*.csv)|*.csv||</translation>
    </message>
    <message>
        <source>正在导出…</source>
        <translation>Exporting…</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>已导出 %1</source>
        <translation>Exported %1</translation>
    </message>
    <message>
        <source>这个视图没有图，请导出表格。</source>
        <translation>This view has no plot; export its table.</translation>
    </message>
    <message>
        <source>PNG 图像(*.png)|*.png|PDF 文档(*.pdf)|*.pdf||</source>
        <translation>PNG images(*.png)|*.png|PDF documents(*.pdf)|*.pdf||</translation>
    </message>
</context>
<context>
    <name>tools::YieldView</name>
    <message>
        <source>按小时</source>
        <translation>Per hour</translation>
    </message>
    <message>
        <source>按班次</source>
        <translation>Per shift</translation>
    </message>
    <message>
        <source>按天</source>
        <translation>Per day</translation>
    </message>
    <message>
        <source>时段</source>
        <translation>Period</translation>
    </message>
    <message>
        <source>面板数</source>
        <translation>Panels</translation>
    </message>
    <message>
        <source>首次通过</source>
        <translation>First-pass passed</translation>
    </message>
    <message>
        <source>首次通过率</source>
        <translation>First-pass yield</translation>
    </message>
    <message>
        <source>最终通过</source>
        <translation>Finally passed</translation>
    </message>
    <message>
        <source>最终良率</source>
        <translation>Final yield</translation>
    </message>
    <message>
        <source>时段：</source>
        <translation>Period:</translation>
    </message>
    <message>
        <source>正在计算…</source>
        <translation>Computing…</translation>
    </message>
    <message>
        <source>计算良率</source>
        <translation>Computing the yield</translation>
    </message>
    <message>
        <source>这段时间没有判定的面板。</source>
        <translation>No judged panel in this period.</translation>
    </message>
    <message>
        <source>%1 个时段，共 %2 个面板：首次通过 %3 个，最终通过 %4 个。</source>
        <translation>%1 periods, %2 panels: %3 passed first time, %4 passed in the end.</translation>
    </message>
    <message>
        <source>首次通过率 %</source>
        <translation>First-pass yield %</translation>
    </message>
    <message>
        <source>最终良率 %</source>
        <translation>Final yield %</translation>
    </message>
    <message>
        <source>良率 %</source>
        <translation>Yield %</translation>
    </message>
    <message>
        <source>最近 %1 个时段</source>
        <translation>The last %1 periods</translation>
    </message>
    <message>
        <source>良率</source>
        <translation>Yield</translation>
    </message>
</context>
</TS>
