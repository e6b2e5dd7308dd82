// The page's copy of the engine's homophone table: 94 groups, first character of a group is its representative.

export const KV_HOMOPHONE_GROUPS = Object.freeze([
  '在再', '的地得', '做作', '像象', '那哪', '他她它', '跟更', '因应',
  '已以', '又有', '是使事时', '你您', '到道倒', '对队', '和河合', '买卖',
  '起其气', '让酿', '了乐落', '人仁任', '什甚', '现线先', '里理力', '个各',
  '行形型', '建见健', '决绝觉', '简减剪', '记计几', '机积基激', '级极急及', '结接节',
  '经精惊', '就旧救', '据剧巨', '看堪', '可克刻', '快块', '来赖', '老劳',
  '类累', '力立利例', '联连', '两量', '明名命', '木目幕', '能内', '年念粘',
  '平评瓶', '期其齐', '千签前', '请情清轻', '全权泉', '认任', '三散', '上尚',
  '设社射', '声生升', '数术述', '说硕朔', '台抬苔', '特踢', '题提', '天添',
  '通同痛', '万玩', '为未位', '文闻温', '五午舞', '向想像项', '写些', '心新信薪',
  '言严研', '一依仪', '义意易', '用勇泳', '于余鱼', '员原园', '张长账', '着这者',
  '真针', '正证政', '知之只', '至治志', '中终忠', '主助煮', '准尊', '子紫',
  '自字子', '总纵', '走奏', '组租', '最醉', '作坐做',
]);

// Character to group number (1-based); a character in two groups keeps the later one.
export const KV_HOMOPHONE_GROUP_OF = (() => {
  const map = new Map();
  KV_HOMOPHONE_GROUPS.forEach((group, i) => {
    for (const ch of group) map.set(ch, i + 1);
  });
  return map;
})();

// The representative a character folds to, or the character itself when it is in no group.
export function KV_homoFold(ch) {
  const g = KV_HOMOPHONE_GROUP_OF.get(ch);
  return g === undefined ? ch : KV_HOMOPHONE_GROUPS[g - 1][0];
}
