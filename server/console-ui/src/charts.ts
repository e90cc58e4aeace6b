import {
  BarController,
  BarElement,
  CategoryScale,
  Chart,
  type ChartConfiguration,
  Legend,
  LinearScale,
  LineController,
  LineElement,
  PointElement,
  ScatterController,
  Tooltip,
} from 'chart.js';
import { h } from './dom';

// Only the pieces the pages draw, so the bundle stays small.
Chart.register(
  BarController,
  BarElement,
  CategoryScale,
  LinearScale,
  LineController,
  LineElement,
  PointElement,
  ScatterController,
  Tooltip,
  Legend,
);
Chart.defaults.font.family = 'system-ui, sans-serif';
Chart.defaults.color = '#3b4252';
Chart.defaults.animation = false;

export const COLORS = {
  blue: '#3f6fd8',
  teal: '#2a9d8f',
  orange: '#e76f51',
  gold: '#e9b949',
  grey: '#9aa5b1',
  purple: '#7b5ea7',
};

let live: Chart[] = [];

/** Charts of the page being left are destroyed before the next page draws its own. */
export function dropCharts(): void {
  for (const c of live) c.destroy();
  live = [];
}

export function chart(config: ChartConfiguration, label: string, height = 280): HTMLElement {
  const canvas = h('canvas', { role: 'img', 'aria-label': label });
  const box = h('div', { class: 'chart', style: `height:${height}px` }, canvas);
  // Drawn once the box is in the page and has its size.
  requestAnimationFrame(() => {
    live.push(
      new Chart(canvas, {
        ...config,
        options: { responsive: true, maintainAspectRatio: false, ...config.options },
      }),
    );
  });
  return box;
}
