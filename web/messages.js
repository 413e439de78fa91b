// SPDX-License-Identifier: GPL-2.0-or-later
// The lines the game prints (its own, as in a terminal) and the page's own reports: in
// the browser's console and, for the player, under the picture.
const messages = document.getElementById('messages');

export function show(text, isError) {
  (isError ? console.error : console.log)(text);
  messages.textContent += text + '\n';
  messages.scrollTop = messages.scrollHeight;
}
