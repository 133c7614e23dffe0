// The emoji the picker offers: nine categories, 166 entries, fixed. Fifteen
// carry the variation selector U+FE0F after their base character, which is
// inserted with them.
export interface EmojiCategory {
  label: string;
  emojis: readonly string[];
}

const vs = '\uFE0F';

export const emojiCategories: readonly EmojiCategory[] = [
  { label: '常用', emojis: ['✅', '❌', '⚠' + vs, '📌', '💡', '🔥', '🎯', '🚀', '✨', '⭐', '❤' + vs, '🤔', '👍', '👀', '📝', '🧠'] },
  { label: '表情', emojis: ['😀', '😄', '😊', '😂', '🤣', '😍', '😘', '😎', '🤩', '🥳', '😢', '😭', '😤', '😡', '🤯', '😱', '🥺', '😴', '🤔', '🤨', '😏', '😇', '🤠', '🤡'] },
  { label: '手势', emojis: ['👍', '👎', '👌', '✌' + vs, '🤞', '🤟', '🤘', '👏', '🙌', '🤝', '🙏', '💪', '👋', '🖐' + vs, '✋', '🤙'] },
  { label: '符号', emojis: ['💯', '❗', '❓', '‼' + vs, '⁉' + vs, '🔴', '🟠', '🟡', '🟢', '🔵', '🟣', '⚫', '⚪', '♥' + vs, '💔', '🧡'] },
  { label: '自然', emojis: ['🌈', '☀' + vs, '🌙', '⛅', '❄' + vs, '⚡', '🌊', '🌸', '🌹', '🌻', '🌳', '🍀', '🌵', '💧', '🌍', '🍓'] },
  { label: '动物', emojis: ['🐶', '🐱', '🐭', '🐰', '🦊', '🐻', '🐼', '🐨', '🐯', '🦁', '🐮', '🐷', '🐸', '🐵', '🐔', '🦄', '🐝', '🦋'] },
  { label: '食物', emojis: ['🍎', '🍌', '🍉', '🍇', '🍒', '🍑', '🥝', '🍅', '🥑', '🌽', '🍞', '🧀', '🍔', '🍟', '🍕', '🍜', '🍚', '🍰', '🍺', '☕', '🍵', '🥤'] },
  { label: '物品', emojis: ['📱', '💻', '⌨' + vs, '🖱' + vs, '📷', '🎧', '🎮', '✏' + vs, '📚', '💼', '🔑', '🔔', '💰', '🎁', '📦', '⏰', '✂' + vs, '🔨', '🧲', '📎', '🧩', '🛠' + vs] },
  { label: '活动', emojis: ['🎉', '🎊', '🏆', '🥇', '⚽', '🏀', '🎱', '🎸', '🎬', '🎤', '🎨', '🧗', '🚴', '🏊', '🏃', '⛷' + vs] },
];
