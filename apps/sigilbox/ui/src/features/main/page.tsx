import { MainWindowPage } from './MainWindowPage';

export const component = MainWindowPage;
